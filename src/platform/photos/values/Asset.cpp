/*
 * Decides which edits a collection permits: none unless it is an album that takes additions.
 */
#include "platform/photos/values/Asset.h"

namespace platform::photos {

bool AssetCollection::canPerformEditOperation(EditOperation op) const {
    if (type != CollectionType::Album || !canAddContent) return false;
    switch (op) {
        case EditOperation::AddContent:
        case EditOperation::CreateContent:
        case EditOperation::RemoveContent:
        case EditOperation::DeleteContent:
        case EditOperation::Rename:
        case EditOperation::Delete:
            return true;
        // An operation not listed above is refused, including one added to the enum later.
        default:
            return false;
    }
}

}  // namespace platform::photos
