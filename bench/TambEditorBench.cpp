// The editor view at 5 MB of configuration text, beside a plain QPlainTextEdit in the same run:
//  - setting the text on a shown view with syntax, scheme and 1,000 diagnostics, to the first paint, beside
//    QPlainTextEdit::setPlainText to its first paint;
//  - 100 keystrokes in the middle of the text, each painted, beside the same in QPlainTextEdit.
#include "TambEditor/Views/TambEditorView.h"
#include "bench/BenchRatio.h"

#include <QApplication>
#include <QKeyEvent>
#include <memory>

namespace {

// Compares TambEditorView with a bare QPlainTextEdit on one generated text, once for replacing the
// whole text and once for typing into it. The text is built a single time and shared by the four
// benchmarks, and the typing loop is common to both editors. Painting is forced inside the timed
// loops, since no event loop runs there to do it.
QString configurationText() {
    QString text;
    // The size counts UTF-16 units and is tested before each section, so the last section stays
    // whole and the text ends slightly past the limit. For i = 4097 the name is section_4097 and
    // the mask wraps to 0x1.
    for (int i = 0; text.size() < 5'000'000; ++i)
        text += QStringLiteral("section_%1 {\n    name: \"entry %1\"\n    mask: 0x%2\n    enabled: true\n"
                               "    weight: %1\n    parent: null\n}\n")
                    .arg(i)
                    .arg(i % 4096, 0, 16);
    return text;
}

std::vector<tamb::Diagnostic> diagnostics(qsizetype length) {
    std::vector<tamb::Diagnostic> list;
    // Dividing first gives a whole step: a length of 5,000,000 puts the entries at 0, 5000 and so
    // on to 4,995,000. The severity cycles through the values 0 to 3.
    for (int i = 0; i < 1000; ++i)
        list.push_back({{length / 1000 * i, 12},
                        tamb::Diagnostic::Message{"Unknown key", "", tamb::Diagnostic::Severity(i % 4)}});
    return list;
}

tamb::Syntax syntax() {
    return {{"true", "false", "null"}, {u'"'}, {"0x"}};
}
tamb::ColorScheme scheme() {
    return {Qt::black, Qt::red, Qt::yellow, Qt::blue, Qt::darkGreen, Qt::darkRed};
}

const QString& text() {
    static const QString value = configurationText();
    return value;
}

void typeInMiddle(benchmark::State& state, QPlainTextEdit& edit) {
    for (auto _ : state) {
        QTextCursor cursor = edit.textCursor();
        // Uses the length of the original text, so each iteration starts typing at the same
        // position although the document has grown by 100 characters.
        cursor.setPosition(int(text().size() / 2));
        edit.setTextCursor(cursor);
        for (int i = 0; i < 100; ++i) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
            QApplication::sendEvent(&edit, &press);
            // Paints at once; update() would let several keystrokes share one paint.
            edit.viewport()->repaint();
        }
    }
}

void BM_TambEditorSetString(benchmark::State& state) {
    tamb::TambEditorView view;
    view.resize(800, 600);
    view.show();
    view.setSyntax(syntax());
    view.setColorScheme(scheme());
    for (auto _ : state) {
        view.setString(text());
        // Follows setString because the positions are computed for the new text.
        view.setDiagnostics(diagnostics(text().size()));
        view.textView()->viewport()->repaint();
    }
}

void BM_PlainTextEditSetText(benchmark::State& state) {
    QPlainTextEdit edit;
    edit.resize(800, 600);
    edit.show();
    for (auto _ : state) {
        edit.setPlainText(text());
        edit.viewport()->repaint();
    }
}

void BM_TambEditorKeystrokes(benchmark::State& state) {
    tamb::TambEditorView view;
    view.resize(800, 600);
    view.show();
    view.setSyntax(syntax());
    view.setColorScheme(scheme());
    view.setString(text());
    view.setDiagnostics(diagnostics(text().size()));
    typeInMiddle(state, *view.textView());
}

void BM_PlainTextEditKeystrokes(benchmark::State& state) {
    QPlainTextEdit edit;
    edit.resize(800, 600);
    edit.show();
    edit.setPlainText(text());
    typeInMiddle(state, edit);
}

BENCHMARK(BM_TambEditorSetString)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainTextEditSetText)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TambEditorKeystrokes)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainTextEditKeystrokes)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // Has to precede the QApplication, which picks its platform plugin when constructed; a value
    // already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Builds the shared text now, so that the first benchmark does not pay for it.
    text();
    return bench::runWithRatios(argc, argv,
                                {{"BM_TambEditorSetString", "BM_PlainTextEditSetText", 2.0},
                                 {"BM_TambEditorKeystrokes", "BM_PlainTextEditKeystrokes", 2.0}});
}
