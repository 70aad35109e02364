#pragma once
// Error policy of the data-access layer: every failure is a db::Error. The
// server's (and the embedded engine's stand-in for it) read as the server
// writes them ("ORA-00942: table or view does not exist"); the layer's own are
// Portuguese sentences, since they reach the user through the error window.
// Messages name the statement place or the parameter at fault, never a secret:
// parameter values are not quoted in messages.
#include <stdexcept>
#include <string>

namespace db {

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
    // The ORA code when the message starts with one (e.g. 942), else 0.
    int oraCode() const;
};

}  // namespace db
