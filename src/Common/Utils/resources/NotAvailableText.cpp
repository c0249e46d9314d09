/*
 * Puts the feature name into the localized notice; a text without the placeholder is returned
 * unchanged.
 */
#include "Common/Utils/resources/NotAvailableText.h"

#include "Common/Utils/resources/BundleUtil.h"

std::string NotAvailableYetText(const std::string& featureName) {
    std::string text = FileBundleLocalizedString("NotAvailableYet");
    if (auto at = text.find("%@"); at != std::string::npos) text.replace(at, 2, featureName);
    return text;
}
