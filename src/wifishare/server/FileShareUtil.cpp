/*
 * Reads and writes the automatic sharing preference in the user defaults.
 */
#include "wifishare/server/FileShareUtil.h"

#include "platform/foundation/UserDefaults.h"

bool FileShareUtil::isAutomaticallyOpenShare() {
    auto value = platform::UserDefaults::standard().objectForKey(kAutomaticallyOpenShareKey);
    // With nothing stored the answer is true; only a stored false value turns it off.
    return !value || value->boolValue();
}

void FileShareUtil::setAutomaticallyOpenShare(bool on) {
    platform::UserDefaults::standard().setBool(on, kAutomaticallyOpenShareKey);
    platform::UserDefaults::resetStandardUserDefaults();
}
