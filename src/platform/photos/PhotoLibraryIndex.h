// PhotoLibraryIndex.h — what the library's files share of its index: where things lie in the
// library folder, the schema, and how a row becomes an Asset or an AssetCollection. For the
// PhotoLibrary*.cpp files only. Thread-safe (constants and pure functions).
#pragma once
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/foundation/Ascii.h"
#include "platform/photos/SqliteStatement.h"
#include "platform/photos/values/Asset.h"

namespace platform::photos::index {

inline constexpr const char* kIndexName = "index.sqlite";
inline constexpr const char* kAssetsFolder = "Assets";
inline constexpr const char* kPostersFolder = "Posters";

// Each statement creates only what is absent, so running it on an existing index keeps the data
// but does not alter a table whose columns changed here. The primary key of members lets an asset
// be in a collection once. The cascades drop memberships with their asset or collection, and child
// collections with their parent, but SQLite obeys them only on a connection with foreign_keys
// switched on.
inline constexpr const char* kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS assets(
  id INTEGER PRIMARY KEY,
  local_id TEXT NOT NULL UNIQUE,
  media_type INTEGER NOT NULL,
  width INTEGER NOT NULL,
  height INTEGER NOT NULL,
  creation_date REAL NOT NULL,
  duration REAL NOT NULL,
  filename TEXT NOT NULL,
  file_size INTEGER NOT NULL,
  file TEXT NOT NULL,
  poster TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS assets_by_date ON assets(creation_date, id);
CREATE TABLE IF NOT EXISTS collections(
  id INTEGER PRIMARY KEY,
  local_id TEXT NOT NULL UNIQUE,
  title TEXT NOT NULL,
  type INTEGER NOT NULL,
  subtype INTEGER NOT NULL,
  can_add INTEGER NOT NULL,
  parent INTEGER REFERENCES collections(id) ON DELETE CASCADE);
CREATE TABLE IF NOT EXISTS members(
  collection INTEGER NOT NULL REFERENCES collections(id) ON DELETE CASCADE,
  asset INTEGER NOT NULL REFERENCES assets(id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  PRIMARY KEY(collection, asset));
CREATE INDEX IF NOT EXISTS members_by_asset ON members(asset);
CREATE INDEX IF NOT EXISTS members_by_position ON members(collection, position);
)SQL";

// For a query that names the assets table a. readAsset reads these by position, so the order here
// and its column numbers must change together.
inline constexpr const char* kAssetColumns =
    "a.local_id, a.media_type, a.width, a.height, a.creation_date, a.duration, a.filename, a.file_size, a.file, "
    "a.poster";

// Call it only after step() returned true. The index stores file and poster relative to the
// library folder; joining them to root here lets the folder move without a change to the rows.
inline Asset readAsset(const SqliteStatement& st, const std::filesystem::path& root) {
    Asset a;
    a.localIdentifier = st.text(0);
    a.mediaType = static_cast<MediaType>(st.integer(1));
    a.pixelWidth = int(st.integer(2));
    a.pixelHeight = int(st.integer(3));
    a.creationDate = Date(st.real(4));
    a.duration = st.real(5);
    a.filename = st.text(6);
    a.fileSize = uint64_t(st.integer(7));
    a.filePath = (root / st.text(8)).string();
    const std::string poster = st.text(9);
    // Joining an empty poster to root would yield the folder itself, so an asset without a poster
    // keeps an empty path.
    a.posterPath = poster.empty() ? std::string() : (root / poster).string();
    return a;
}

// For a query that names the table c, in the order readCollection reads. The subquery turns the
// parent's row id into its local_id; a collection without a parent gives NULL, which text()
// returns as an empty string.
inline constexpr const char* kCollectionColumns =
    "c.local_id, c.title, c.type, c.subtype, c.can_add, (SELECT p.local_id FROM collections p WHERE p.id = c.parent)";

inline AssetCollection readCollection(const SqliteStatement& st) {
    AssetCollection c;
    c.localIdentifier = st.text(0);
    c.localizedTitle = st.text(1);
    c.type = static_cast<CollectionType>(st.integer(2));
    c.subtype = static_cast<CollectionSubtype>(st.integer(3));
    c.canAddContent = st.integer(4) != 0;
    c.parentIdentifier = st.text(5);
    return c;
}

// A collection's row: what decides which assets it holds and whether it takes more.
struct CollectionRow {
    int64_t id = 0;
    CollectionType type = CollectionType::Album;
    CollectionSubtype subtype = CollectionSubtype::AlbumRegular;
    bool canAdd = false;
};

// Takes no lock, so the caller must already hold the index lock. An unknown identifier and a
// statement that failed both give nullopt.
inline std::optional<CollectionRow> collectionRow(sqlite3* db, const std::string& identifier) {
    SqliteStatement st(db, "SELECT id, type, subtype, can_add FROM collections WHERE local_id = ?");
    st.bind(1, identifier);
    if (!st.step()) return std::nullopt;
    return CollectionRow{st.integer(0), static_cast<CollectionType>(st.integer(1)),
                         static_cast<CollectionSubtype>(st.integer(2)), st.integer(3) != 0};
}

// The lower-case extension of a file name; "" without one (a leading dot starts no extension).
inline std::string extensionOf(const std::string& name) {
    // Only the last dot counts: "a.tar.GZ" gives "gz", while ".jpg" and "name." give an empty
    // string.
    auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? std::string() : Ascii::lowered(name.substr(dot + 1));
}

}  // namespace platform::photos::index
