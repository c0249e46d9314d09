// IShownItem.h — what a screen shows of a person's files, as the application lock asks it: the
// folder, file or archive in sight. When the application leaves, the lock asks the screens of the
// window (those presented over the others first, each stack from its top down, every tab) and
// guards what each shows with every lock on it. Main thread only.
#pragma once
#include <string>

class IShownItem {
public:
    virtual ~IShownItem() = default;
    // The absolute path of the folder, file or archive the screen shows (a pseudo path for an item
    // the password table names without a file, such as the local documents); "" when it shows
    // none.
    virtual std::string shownItemPath() const = 0;
};
