/*
 * Prints one greeting line and exits with the success status.
 */
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char *argv[])
{
    printf("Hello, world!\n");
    return EXIT_SUCCESS;
}
