#import <Foundation/Foundation.h>

int main(int argc, const char *argv[])
{
    @autoreleasepool {
        NSLog(@"Hello, world!");
    }
    return 0;
}
