#include "UnitWebDAQ.h"

#include <QLineEdit>

#include "DateTime.h"
#include "Memo.h"
#include "TextFile.h"

void TForm1::ButtonSaveClick(QObject* /*Sender*/) {
    const std::string fileName =
        EditExperiment->text().toStdString() + " " + FormatDateTime("YYYY-MM-DD_hh-mm", Now()) + ".csv";
    // The log's lines are held as UTF-8 already: one copy of them is written, none converted on the way.
    SaveTextToFile(fileName, Memo1->Utf8Text());
}
