// PropertyViewController.h — the properties of one file or folder in a one-section table: name,
// full path, size (a folder's measured in the background, with its folder and file counts), the
// target of a symbolic link, and the creation and modification dates. Main thread only; the
// measurement is the screen's one job (ScreenJobs) and hands its result to the main thread.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/AppTableViewController.h"
#include "app/screens/ScreenJobs.h"

class FilePropertyFileNumAndSize;

class PropertyViewController : public AppTableViewController {
public:
    // One row: its title and detail text (the settings row's "control_row_text" and
    // "CONTROL_ROW_DETAIL_TEXT"); no accessory.
    struct Row {
        std::string text;
        std::string detail;
    };

    static std::shared_ptr<PropertyViewController> instance() { return std::make_shared<PropertyViewController>(); }
    ~PropertyViewController() override;

    const std::string& filePath() const { return filePath_; }
    void setFilePath(std::string path) { filePath_ = std::move(path); }
    bool isDir() const { return isDir_; }
    bool isLoaded() const { return isLoaded_; }
    uint64_t filesize() const { return filesize_; }

    // Builds the rows again; a folder not yet measured starts its measurement.
    void configurationSections();
    // configurationSections, then the table; from any thread (waits for the main thread).
    void reloadData();
    const std::vector<std::vector<Row>>& preferences() const { return preferences_; }
    const Row* getItem(const platform::ui::IndexPath& ip) const;

    int64_t numberOfSectionsInTableView(platform::ui::TableView&) override { return int64_t(preferences_.size()); }
    int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                       const platform::ui::IndexPath&) override;
    std::optional<double> heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;

    void viewDidLoad() override;
    std::string className() const override { return "PropertyViewController"; }

private:
    void loadFolderSize();

    std::string filePath_;
    bool isDir_ = false;
    std::atomic<bool> isLoaded_{false};
    bool isMeasuring_ = false;
    uint64_t filesize_ = 0;
    uint64_t folderNumberSize_ = 0;
    uint64_t fileNumberSize_ = 0;
    std::vector<std::vector<Row>> preferences_;
    // The measurement is the only job and always reports while the screen lives: closing the screen
    // does not stop it.
    ScreenJobs jobs_{"PropertyViewController", ScreenJob::Replaced::StillRun};  // last: its jobs are cancelled first
};
