// NotAvailableText.h — the notice that a feature is not available yet ("<feature> is not available
// yet." in the user's language), for a hand-over this system has no receiver for. Thread-safe.
#pragma once
#include <string>

// The notice for the feature whose localized name is `featureName`.
std::string NotAvailableYetText(const std::string& featureName);
