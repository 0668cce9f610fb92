#pragma once

#include "util/result.hpp"

namespace ostrel {

class Connection;

enum class TransactionMode {
    Deferred,  // takes the write lock at the first write ("BEGIN DEFERRED")
    Immediate, // takes the write lock at once, so no other process can slip in ("BEGIN IMMEDIATE")
};

// An open transaction on a connection whose `Database` lock the caller holds for the guard's whole
// life. Destroying the guard without a successful `commit()` (an early return with an error, an
// exception unwinding) rolls the transaction back, so no half-done transaction outlives its holder.
class Transaction {
public:
    // Opens a transaction. Fails with SQLite's message, for example when one is already open.
    static Result<Transaction> begin(Connection& connection, TransactionMode mode = TransactionMode::Deferred);

    Transaction(Transaction&& other) noexcept;
    Transaction& operator=(Transaction&&) = delete;
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();

    // Commits. On failure the transaction is rolled back and SQLite's message returned.
    Result<void> commit();

private:
    explicit Transaction(Connection& connection) : m_connection(&connection) {}
    void roll_back();

    Connection* m_connection; // null once committed or rolled back
};

} // namespace ostrel
