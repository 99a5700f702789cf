// Builds a help document: mkhelp <output.pdf> <input.md> lays out the Markdown text on A4 pages
// with page numbers and writes it as PDF. Any error removes the output and fails the build.
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkhelp <output.pdf> <input.md>\n");
        return 2;
    }
    // Fonts and page layout need a GUI application, never a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString output = QString::fromLocal8Bit(argv[1]);
    const QString input = QString::fromLocal8Bit(argv[2]);

    QFile source(input);
    if (!source.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "mkhelp: cannot read %s\n", argv[2]);
        return 1;
    }
    const QString markdown = QString::fromUtf8(source.readAll());
    // The document's title is its first heading.
    const QString title = QRegularExpression(QStringLiteral("^#\\s+(.+)$"), QRegularExpression::MultilineOption)
                              .match(markdown)
                              .captured(1)
                              .trimmed();

    QTextDocument document;
    QFont font(QStringLiteral("Sans Serif"), 10);
    document.setDefaultFont(font);
    document.setMarkdown(markdown);
    // Tables get room around their cells, so their columns read apart.
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(frame)) {
            QTextTableFormat format = table->format();
            format.setCellPadding(4);
            format.setCellSpacing(0);
            format.setBorderCollapse(true);
            table->setFormat(format);
        }
    }

    const QString temporary = output + QStringLiteral(".tmp");
    QFile::remove(temporary);
    {
        QPdfWriter writer(temporary);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Kelmar Time Attendance"));
        // The document keeps a margin of 2 cm inside the page and numbers the pages itself.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(),
                                         QPageLayout::Millimeter));
        writer.setResolution(300);
        document.print(&writer);
    }
    QFile::remove(output);
    if (QFile(temporary).size() == 0 || !QFile::rename(temporary, output)) {
        QFile::remove(temporary);
        std::fprintf(stderr, "mkhelp: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
