#include "UnitWebDAQ.h"

#include <QLineEdit>

#include "DateTime.h"
#include "Memo.h"
#include "TextFile.h"

void TForm1::ButtonSaveClick(QObject* /*Sender*/) {
    const std::string fileName =
        EditExperiment->text().toStdString() + " " + FormatDateTime("YYYY-MM-DD_hh-mm", Now()) + ".csv";
    // The log's lines are held as UTF-8 already: they go to the file as they stand, with no copy of the
    // whole text on the way (a week's log is some 44 MB).
    SaveTextToFile(fileName, TextPieces([this](const auto& take) { return Memo1->ForEachUtf8Piece(take); }));
}
