// IShownItem.h — what a screen shows of a person's files, as the application lock asks it: the
// folder, file or archive in sight. When the application leaves and returns, the lock asks the
// screens in sight (presented ones first) and guards what they show with the innermost lock on it.
// Main thread only.
#pragma once
#include <string>

class IShownItem {
public:
    virtual ~IShownItem() = default;
    // The absolute path of the folder, file or archive the screen shows (a pseudo path for an item
    // the password table names without a file, such as the local documents); "" when it shows
    // none, and then the screen below it answers.
    virtual std::string shownItemPath() const = 0;
};
