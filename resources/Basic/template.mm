#import <Foundation/Foundation.h>
#include <string>

int main(int argc, const char *argv[])
{
    @autoreleasepool {
        std::string greeting = "Hello, world!";
        NSLog(@"%s", greeting.c_str());
    }
    return 0;
}
