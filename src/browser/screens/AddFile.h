// AddFile.h — a small form for writing a text file by hand: a name field, a separate extension
// field and a text area. New mode (addType 0) creates the file in the opener's folder; edit mode
// shows an existing file's text (read in its stored or detected encoding, which the Action item
// can change) and saves it under the possibly new name. The file is written by the delegate (the
// browser screen's CreateFile, as UTF-8) on a worker thread under the busy overlay; the form
// closes after a write and stays, with the reason, after a refusal.
//
// Main thread only, except the save, which runs as the form's job (ScreenJobs). A cancelled save
// still puts the form back (the overlay goes, a written file closes the form).
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "app/screens/AppOtherUIViewController.h"
#include "app/screens/ScreenJobs.h"
#include "browser/screens/ICreateFile.h"
#include "platform/foundation/Error.h"
#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/views/TextField.h"

namespace platform::ui {
class Label;
class TextView;
}  // namespace platform::ui

class AddFile : public AppOtherUIViewController,
                public platform::ui::TextFieldDelegate,
                public platform::ui::AlertViewDelegate {
public:
    static constexpr int64_t kActionSheetTag = 1000;
    static constexpr int64_t kConfirmSheetTag = 1001;

    static std::shared_ptr<AddFile> instance() { return std::make_shared<AddFile>(); }
    ~AddFile() override;

    void setDelegate(std::weak_ptr<ICreateFile> d) { delegate_ = std::move(d); }
    void setAddType(int t) { addType_ = t; }
    int addType() const { return addType_; }
    void setFullpath(std::string p) { fullpath_ = std::move(p); }
    const std::string& fullpath() const { return fullpath_; }
    void setMynewFileName(std::string n) { mynewFileName_ = std::move(n); }
    void setExtension(std::string e) { extension_ = std::move(e); }
    const std::string& extension() const { return extension_; }
    void setOldName(std::string n) { oldName_ = std::move(n); }
    const std::string& oldName() const { return oldName_; }
    bool isErrorContent() const { return isErrorContent_; }

    const std::shared_ptr<platform::ui::TextField>& filenameTxt() const { return filenameTxt_; }
    const std::shared_ptr<platform::ui::TextField>& extensionField() const { return extensionField_; }
    const std::shared_ptr<platform::ui::TextView>& fileContent() const { return fileContent_; }

    // Edit mode: reads the file into the text area.
    void loadData();
    void changeEncoding();
    // The Action item: "Done" (then "Confirm") or "ChangeEncoding".
    void actionMethod();
    void actionSaveFile();
    void dismissActionSheet();
    // Done / Confirm: writes on the worker (nothing while the text could not be read).
    void saveCategory();
    // The overlay's cancel during a save.
    bool respondsToCancel() const override { return true; }
    void cancel() override;
    void cancelThread();
    // Whether a save runs.
    bool isSaving() const;

    void alertViewDidDismissWithButtonIndex(platform::ui::AlertController& alert, int64_t index) override;
    bool textFieldShouldReturn(platform::ui::TextField& field) override;
    void noticeAnimationDidStop(bool finished) override;

    void viewDidLoad() override;
    void viewDidUnload() override;
    std::string className() const override { return "AddFile"; }

private:
    void saveCategoryThread(const ScreenJob& job, const std::string& name, const std::string& ext,
                            const std::string& content);
    void releaseObjectsAddFile();

    std::weak_ptr<ICreateFile> delegate_;
    int addType_ = 0;
    std::string fullpath_, mynewFileName_, extension_, oldName_;
    bool isErrorContent_ = false;
    bool pickerAfterNotice_ = false;
    std::shared_ptr<platform::ui::Label> filenameLbl_;
    std::shared_ptr<platform::ui::TextField> filenameTxt_;
    std::shared_ptr<platform::ui::TextField> extensionField_;
    std::shared_ptr<platform::ui::TextView> fileContent_;
    std::shared_ptr<platform::ui::AlertController> actionSheet_;
    ScreenJobs jobs_{"AddFile", ScreenJob::Replaced::StillRun};  // last: its jobs are cancelled first
};
