#pragma once

#include "TambEditor/Model/Diagnostic.h"

#include <QString>
#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nodra {
class NodraValue;
}

namespace tovra {

// The checks of a configuration editor's text: parse errors, then what the editor adds for a document
// that could be built. Runs on any thread; touches no widget.
class NodraAnalysis {
public:
    // (UTF-8 text, the parsed document, the analysis context) to more diagnostics, in UTF-16 ranges.
    using ExtraDiagnosticsProvider = std::function<std::vector<tamb::Diagnostic>(
        const std::string& text, const std::shared_ptr<nodra::NodraValue>& document,
        const std::any& context)>;

    // Parses with the configuration and non-strict options: a fatal error gives one "Nodra Parsing Error",
    // non-strict errors give one each followed by the extras over the document built despite them, a
    // clean parse gives the extras; any other failure gives nothing.
    static std::vector<tamb::Diagnostic> analyze(const QString& text, const ExtraDiagnosticsProvider& extra,
                                                 const std::any& context);
    // A message of severity error among them (links do not count).
    static bool hasErrors(const std::vector<tamb::Diagnostic>& diagnostics);
};

} // namespace tovra
