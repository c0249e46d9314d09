// SqliteStatement.h — the library index's small SQLite wrapper: one prepared statement whose
// parameters are bound by position, never pasted into the text, and one-shot statements.
// One object is used by one thread at a time (the library holds its index lock around each use).
#pragma once
#include <cstdint>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace platform::photos {

class SqliteStatement {
public:
    // Prepares `sql`; a statement that cannot be prepared is logged, and then every step fails.
    SqliteStatement(sqlite3* db, const char* sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool ok() const { return st_ != nullptr; }
    SqliteStatement& bind(int i, const std::string& v);
    SqliteStatement& bind(int i, int64_t v);
    SqliteStatement& bind(int i, double v);
    SqliteStatement& bindNull(int i);
    // True while a row is there.
    bool step();
    // Runs a statement that answers no rows; true when it completed.
    [[nodiscard]] bool run();
    int64_t integer(int c) const;
    double real(int c) const;
    std::string text(int c) const;
    bool isNull(int c) const;

    // Runs statements that answer no rows (schema, pragmas, transactions); false, logged, on error.
    [[nodiscard]] static bool exec(sqlite3* db, const char* sql);

private:
    sqlite3_stmt* st_ = nullptr;
};

}  // namespace platform::photos
