/*
 * Wraps one prepared statement from preparation to finalizing. A caller binds values by position
 * from 1, steps, and reads columns by position from 0 while a row is there. A failed preparation
 * leaves the handle null, which turns binding into a no-op and makes step and run return false, so
 * callers need no separate check.
 */
#include "platform/photos/SqliteStatement.h"

#include <sqlite3.h>

#include "platform/foundation/Log.h"

namespace {
constexpr const char* kLogClass = "PhotoLibrary";
}  // namespace

namespace platform::photos {

SqliteStatement::SqliteStatement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK) {
        PZ_LOG_ERROR(kLogClass, "prepare", "{}: {}", sql, sqlite3_errmsg(db));
        st_ = nullptr;
    }
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(st_); }

SqliteStatement& SqliteStatement::bind(int i, const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary string may be bound.
    if (st_) sqlite3_bind_text(st_, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
    return *this;
}

SqliteStatement& SqliteStatement::bind(int i, int64_t v) {
    if (st_) sqlite3_bind_int64(st_, i, v);
    return *this;
}

SqliteStatement& SqliteStatement::bind(int i, double v) {
    if (st_) sqlite3_bind_double(st_, i, v);
    return *this;
}

SqliteStatement& SqliteStatement::bindNull(int i) {
    if (st_) sqlite3_bind_null(st_, i);
    return *this;
}

// False means no more rows or an error; the two are not told apart.
bool SqliteStatement::step() { return st_ && sqlite3_step(st_) == SQLITE_ROW; }

bool SqliteStatement::run() { return st_ && sqlite3_step(st_) == SQLITE_DONE; }

int64_t SqliteStatement::integer(int c) const { return sqlite3_column_int64(st_, c); }

double SqliteStatement::real(int c) const { return sqlite3_column_double(st_, c); }

std::string SqliteStatement::text(int c) const {
    auto p = reinterpret_cast<const char*>(sqlite3_column_text(st_, c));
    // The text is fetched before its length, since fetching may convert the value and change its
    // byte count. NULL becomes an empty string.
    return p ? std::string(p, size_t(sqlite3_column_bytes(st_, c))) : std::string();
}

bool SqliteStatement::isNull(int c) const { return sqlite3_column_type(st_, c) == SQLITE_NULL; }

bool SqliteStatement::exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        PZ_LOG_ERROR(kLogClass, "exec", "{}: {}", sql, err ? err : "?");
        sqlite3_free(err);
        return false;
    }
    return true;
}

}  // namespace platform::photos
