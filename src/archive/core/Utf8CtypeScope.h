// Utf8CtypeScope.h — sets the calling thread's LC_CTYPE to C.UTF-8 for the life of the object
// (uselocale: other threads are untouched). libarchive converts names through the C library's
// multibyte functions, which give nothing for non-ASCII names in the C locale.
#pragma once
#include <locale.h>

class Utf8CtypeScope {
public:
    Utf8CtypeScope() {
        static const locale_t utf8 = [] {
            locale_t base = duplocale(LC_GLOBAL_LOCALE);
            locale_t l = base ? newlocale(LC_CTYPE_MASK, "C.UTF-8", base) : nullptr;
            if (!l && base) freelocale(base);
            return l;
        }();
        if (utf8) previous_ = uselocale(utf8);
    }
    ~Utf8CtypeScope() {
        if (previous_) uselocale(previous_);
    }
    Utf8CtypeScope(const Utf8CtypeScope&) = delete;
    Utf8CtypeScope& operator=(const Utf8CtypeScope&) = delete;

private:
    locale_t previous_ = nullptr;
};
