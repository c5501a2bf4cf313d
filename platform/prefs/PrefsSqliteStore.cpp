// The desktop's preferences store: one SQLite file, every frame one transaction.
#include "platform/prefs/Checkpointer.h"
#include "platform/prefs/Prefs.h"

#include <sqlite3.h>

#include <limits>

namespace qa {
namespace {

// One prepared statement, reset and unbound after every use.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK)
            throw PrefsError(sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    class Use {
    public:
        explicit Use(const Statement& s) : stmt_(s.stmt_) {}
        ~Use() {
            sqlite3_reset(stmt_);
            sqlite3_clear_bindings(stmt_);
        }
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
        sqlite3_stmt* operator*() const { return stmt_; }

    private:
        sqlite3_stmt* stmt_;
    };

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// A second process on the same profile (a stray second window) may hold the write lock briefly;
// past this we report the commit as failed and keep the frame's writes for the next attempt.
constexpr int busyTimeoutMs = 250;

// The value column has no declared type, so SQLite keeps each value's own storage class
// (INTEGER or TEXT): that is the kind a key was written with.
constexpr const char* schema = "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";

std::string upsertSql(std::size_t rows) {
    std::string sql = "INSERT INTO prefs(key, value) VALUES(?, ?)";
    for (std::size_t r = 1; r < rows; ++r) sql += ",(?, ?)";
    return sql + " ON CONFLICT(key) DO UPDATE SET value = excluded.value";
}

std::string_view columnText(sqlite3_stmt* stmt, int column) {
    auto text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return {text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, column))};
}

void bindRow(sqlite3_stmt* stmt, int first, const PrefsRow& row) {
    sqlite3_bind_text(stmt, first, row.key.data(), static_cast<int>(row.key.size()), SQLITE_STATIC);
    if (auto number = std::get_if<std::int32_t>(&row.value))
        sqlite3_bind_int(stmt, first + 1, *number);
    else
        sqlite3_bind_text(stmt, first + 1, std::get<std::string>(row.value).data(),
                          static_cast<int>(std::get<std::string>(row.value).size()), SQLITE_STATIC);
}

class SqliteStore : public PrefsStore {
public:
    SqliteStore(std::filesystem::path file, sqlite3* db) : file_(std::move(file)), db_(db) {
        try {
            configure();
            checkpointer_ = std::make_unique<Checkpointer>(file_);
        } catch (const PrefsError& e) {
            close();
            throw PrefsError("cannot open preferences store " + file_.string() + ": " + e.what());
        }
    }
    ~SqliteStore() override { close(); }
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    void load(const std::function<void(std::string, PrefsValue)>& add) override;
    void commit(const std::vector<PrefsRow>& rows) override;

private:
    static constexpr std::size_t batchRows = 200;

    void configure();
    void execute(const char* sql);
    void writeRows(const std::vector<PrefsRow>& rows);
    [[noreturn]] void fail(std::string_view doing) const;
    void close() {
        checkpointer_.reset();
        upsert_.reset();
        upsertBatch_.reset();
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }

    std::filesystem::path file_;
    sqlite3* db_;
    std::unique_ptr<Statement> upsert_;
    std::unique_ptr<Statement> upsertBatch_;
    std::unique_ptr<Checkpointer> checkpointer_;
};

void SqliteStore::configure() {
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, busyTimeoutMs);
    {
        Statement pragma(db_, "PRAGMA journal_mode=WAL");
        Statement::Use use(pragma);
        if (sqlite3_step(*use) != SQLITE_ROW) throw PrefsError(sqlite3_errmsg(db_));
        // The all-or-nothing frames promised above rest on the write-ahead log; refuse to run
        // in another journal mode rather than silently weaken them.
        if (columnText(*use, 0) != "wal") throw PrefsError("cannot switch to write-ahead logging");
    }
    execute("PRAGMA synchronous=FULL");
    // Copying the log back into the database is the checkpointer's job, off the frame.
    execute("PRAGMA wal_autocheckpoint=0");
    // Room for the whole file, so a frame that rewrites every record does not spill pages.
    execute("PRAGMA cache_size=-65536");
    execute(schema);
    upsert_ = std::make_unique<Statement>(db_, upsertSql(1).c_str());
    upsertBatch_ = std::make_unique<Statement>(db_, upsertSql(batchRows).c_str());
}

void SqliteStore::load(const std::function<void(std::string, PrefsValue)>& add) {
    Statement select(db_, "SELECT key, value FROM prefs");
    Statement::Use use(select);
    int rc;
    while ((rc = sqlite3_step(*use)) == SQLITE_ROW) {
        PrefsValue value;
        if (sqlite3_column_type(*use, 1) == SQLITE_TEXT) {
            value = std::string(columnText(*use, 1));
        } else if (sqlite3_column_type(*use, 1) == SQLITE_INTEGER) {
            sqlite3_int64 v = sqlite3_column_int64(*use, 1);
            if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max())
                value = static_cast<std::int32_t>(v);
        }
        add(std::string(columnText(*use, 0)), std::move(value));
    }
    if (rc != SQLITE_DONE) throw PrefsError(sqlite3_errmsg(db_));
}

void SqliteStore::execute(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::string reason = message ? message : sqlite3_errmsg(db_);
        sqlite3_free(message);
        throw PrefsError(reason);
    }
}

void SqliteStore::fail(std::string_view doing) const {
    throw PrefsError("preferences store " + file_.string() + ": " + std::string(doing) + ": " + sqlite3_errmsg(db_));
}

// Rows go out `batchRows` to a statement: a big frame (a renumbering) then costs a fraction
// of the statement steps, and the rest of the rows go one by one.
void SqliteStore::writeRows(const std::vector<PrefsRow>& rows) {
    std::size_t i = 0;
    for (; i + batchRows <= rows.size(); i += batchRows) {
        Statement::Use use(*upsertBatch_);
        for (std::size_t r = 0; r < batchRows; ++r) bindRow(*use, static_cast<int>(2 * r + 1), rows[i + r]);
        if (sqlite3_step(*use) != SQLITE_DONE) fail("writing \"" + rows[i].key + "\" and the rows after it");
    }
    for (; i < rows.size(); ++i) {
        Statement::Use use(*upsert_);
        bindRow(*use, 1, rows[i]);
        if (sqlite3_step(*use) != SQLITE_DONE) fail("writing \"" + rows[i].key + "\"");
    }
}

void SqliteStore::commit(const std::vector<PrefsRow>& rows) {
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        fail("starting the frame's transaction");
    try {
        writeRows(rows);
        if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) fail("committing the frame");
    } catch (const PrefsError&) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    checkpointer_->wake();
}

}  // namespace

std::unique_ptr<PrefsStore> openPrefsStore(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    // One connection per device, used by its main thread only: SQLite's own locking is not needed.
    int rc =
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        throw PrefsError("cannot open preferences store " + file.string() + ": " + reason);
    }
    return std::make_unique<SqliteStore>(file, db);
}

}  // namespace qa
