#include "browser/FETablePlaceholderConf.h"

const FETablePlaceholderConf& FETablePlaceholderConf::defaultConf() {
    static const FETablePlaceholderConf conf;  // made once, whichever thread asks first
    return conf;
}
