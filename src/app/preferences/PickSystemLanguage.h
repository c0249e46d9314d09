// PickSystemLanguage.h — the encoding picker: the text encodings the system knows, with the one in
// use checked. A choice is remembered for one file, or stored as the default encoding, or only
// announced (for a document that is no local file), and then posted as
// "USEncodingChangeNotication" with the chosen name so that the screens showing text read it again.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/AppTableViewController.h"

// Receives a choice instead of the picker storing it.
class PickSystemLangDelegate {
public:
    virtual ~PickSystemLangDelegate() = default;
    // Takes the chosen encoding name; false (the default) when this receiver does not take choices,
    // and the picker then stores it itself.
    virtual bool saveSystemLang(const std::string& encoding) {
        (void)encoding;
        return false;
    }
};

class PickSystemLanguage : public AppTableViewController {
public:
    static constexpr const char* kEncodingChangeNotification = "USEncodingChangeNotication";

    static std::shared_ptr<PickSystemLanguage> instance() { return std::make_shared<PickSystemLanguage>(); }

    // The file whose encoding is chosen; empty: the default encoding.
    const std::string& fullpath() const { return fullpath_; }
    void setFullpath(std::string path) { fullpath_ = std::move(path); }
    // The selected name (an IANA charset name or "Automatic"); a caller may preset it.
    const std::string& systemLanguage() const { return systemLanguage_; }
    void setSystemLanguage(std::string name) { systemLanguage_ = std::move(name); }
    const std::vector<std::string>& languagesArray() const { return languagesArray_; }
    const std::shared_ptr<PickSystemLangDelegate>& delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<PickSystemLangDelegate> d) { delegate_ = std::move(d); }
    // With it, a choice is only announced, never stored.
    bool isNotification() const { return isNotification_; }
    void setIsNotification(bool on) { isNotification_ = on; }
    // The row of systemLanguage; -1 when none.
    int64_t selectedIndex() const { return iSel_; }

    // The encoding names offered: the keys of the English "WebEncodings" table, sorted.
    static std::vector<std::string> encodingNames();
    // systemLanguage from the preset, else the file's remembered encoding, else the default one.
    void loadSystemLangueage();
    // The first row whose name equals systemLanguage ignoring case; -1 when none.
    int64_t getSelectInt() const;
    // Moves the checkmark to the row and announces systemLanguage.
    void setCurrentSelected(platform::ui::TableView& table, const platform::ui::IndexPath& ip);
    // Pops the navigation stack.
    void toggleView();

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidUnload() override;
    void setDefaultTableViewStyle() override { setTableViewStyle(kTableStyleGrouped); }
    int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override {
        return int64_t(languagesArray_.size());
    }
    std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                       const platform::ui::IndexPath&) override;
    // The choice: see the class comment.
    void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
    std::string className() const override { return "PickSystemLanguage"; }

private:
    std::string fullpath_;
    std::string systemLanguage_;
    std::vector<std::string> languagesArray_;
    std::shared_ptr<PickSystemLangDelegate> delegate_;
    bool isNotification_ = false;
    int64_t iSel_ = -1;
};
