/*
 * Parses a text as Nodra configuration and lists what is wrong with it, followed by what the extra
 * provider has to say. A text that parses goes to the provider alone; collected non-strict errors
 * are listed ahead of the provider's notes; a single parsing error is returned by itself.
 */
#include "Tovra/Editors/NodraAnalysis.h"

#include "Nodra/Nodra.h"

namespace tovra {

namespace {

tamb::Diagnostic nodraParsingDiagnostic(const nodra::NodraParsingError& error, std::string_view text) {
    // The editor counts in UTF-16 units: an emoji of four UTF-8 bytes takes two of them.
    const auto range = error.range().utf16(text);
    tamb::Diagnostic::Message message;
    message.title = QStringLiteral("Nodra Parsing Error");
    // The description is HTML: the parser quotes the file's own text.
    message.description = QString::fromStdString(error.message())
                              .toHtmlEscaped()
                              .replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    message.severity = tamb::Diagnostic::Severity::error;
    return {{static_cast<qsizetype>(range.location), static_cast<qsizetype>(range.length)}, message};
}

} // namespace

std::vector<tamb::Diagnostic>
NodraAnalysis::analyze(const QString& text, const ExtraDiagnosticsProvider& extra, const std::any& context) {
    // One UTF-8 copy serves the parser, the ranges and the provider, so their positions agree.
    const std::string utf8 = text.toStdString();
    const auto extras = [&](const std::shared_ptr<nodra::NodraValue>& document) {
        return extra ? extra(utf8, document, context) : std::vector<tamb::Diagnostic>{};
    };
    try {
        const auto document = nodra::parse(utf8, nodra::Options::config | nodra::Options::nonStrict);
        return extras(document);
    } catch (const nodra::NodraNonStrictParsingError& errors) {
        std::vector<tamb::Diagnostic> diagnostics;
        for (const auto& error : errors.errors())
            diagnostics.push_back(nodraParsingDiagnostic(error, utf8));
        // The provider also gets the document that comes with the errors, so its notes remain
        // while the text has mistakes.
        auto more = extras(errors.document());
        diagnostics.insert(diagnostics.end(), std::make_move_iterator(more.begin()),
                           std::make_move_iterator(more.end()));
        return diagnostics;
    } catch (const nodra::NodraParsingError& error) {
        return {nodraParsingDiagnostic(error, utf8)};
    } catch (...) {
        return {};
    }
}

bool NodraAnalysis::hasErrors(const std::vector<tamb::Diagnostic>& diagnostics) {
    for (const auto& diagnostic : diagnostics) {
        // Contents other than a Message are passed over, and so are warnings.
        const auto* message = std::get_if<tamb::Diagnostic::Message>(&diagnostic.contents);
        if (message && message->severity == tamb::Diagnostic::Severity::error)
            return true;
    }
    return false;
}

} // namespace tovra
