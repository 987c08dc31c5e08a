/*
 * Edits each axis of a TRtGraph2D in a modeless dialog with one group per axis: a caption field,
 * Start and Stop fields, and an AutoRange/Fixed box for each end. Rebuild makes the groups
 * whenever the graph's axis list has changed. Reload copies the axes' values into the fields but
 * skips fields the user has modified. Editing signals go to the Apply methods, which send each
 * change through the graph's UserSet calls and then reload. Date-time axes show and accept their
 * day counts as text in one fixed format.
 */
#include "RtGraphSettingsDialog.h"

#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "RtAxis.h"
#include "RtGraph2D.h"

namespace {

// ValueText writes this format and ParseValue reads it, so whatever the dialog shows it can read
// back.
const QString DateTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
constexpr qint64 MsecsPerDay = 86400000;

// The user's locale without group separators, so a large number shows as one unbroken run of
// digits.
QLocale NumberLocale() {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

// The day count is local wall time: dates and times are plain arithmetic on it.
QString ValueText(double value, TRtAxisScaling scaling) {
    // Non-finite values skip the date path and show as numeric text.
    if (scaling == TRtAxisScaling::DateTime && std::isfinite(value)) {
        const qint64 msecs = std::llround(value * MsecsPerDay);
        // Rounds toward minus infinity, which plain / does not do for negatives. For -0.25, msecs
        // is -21600000 and days is (-21600000 - 86400000 + 1) / 86400000 = -1, so time is
        // 64800000: 18:00:00 on the day before the base date.
        const qint64 days = msecs >= 0 ? msecs / MsecsPerDay : (msecs - MsecsPerDay + 1) / MsecsPerDay;
        const QDate date = QDate(1899, 12, 30).addDays(days);
        const QTime time = QTime::fromMSecsSinceStartOfDay(int(msecs - days * MsecsPerDay));
        // Qt::UTC stops toString from shifting the wall time by a time zone or daylight saving.
        return QDateTime(date, time, Qt::UTC).toString(DateTimeFormat);
    }
    // Twelve significant digits, in exponent form for very large or very small magnitudes.
    return NumberLocale().toString(value, 'g', 12);
}

// Returns false when the text is neither a date-time (on DateTime axes) nor a finite number. The
// user's locale is tried before the C locale, so 2.5 still parses where the comma is the decimal
// mark.
bool ParseValue(const QString& text, TRtAxisScaling scaling, double& value) {
    if (scaling == TRtAxisScaling::DateTime) {
        const QDateTime parsed = QDateTime::fromString(text.trimmed(), DateTimeFormat);
        if (parsed.isValid()) {
            const qint64 days = QDate(1899, 12, 30).daysTo(parsed.date());
            // Example: a time of 12:00:00 adds 0.5 to the whole day count; the format carries no
            // milliseconds.
            value = double(days) + double(parsed.time().msecsSinceStartOfDay()) / MsecsPerDay;
            return true;
        }
    }
    bool ok = false;
    value = NumberLocale().toDouble(text.trimmed(), &ok);
    if (!ok)
        value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(value);
}

// Index 0 is AutoRange and index 1 is Fixed; SetMode and ApplyMode both depend on this order.
QComboBox* NewModeBox(QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->addItem(QStringLiteral("AutoRange"));
    box->addItem(QStringLiteral("Fixed"));
    return box;
}

void SetMode(QComboBox* box, TRtAxisEnd mode) {
    // Blocks currentIndexChanged, so loading the axis's mode does not run ApplyMode and push a
    // change back to the graph.
    const QSignalBlocker blocker(box);
    box->setCurrentIndex(mode == TRtAxisEnd::AutoRange ? 0 : 1);
}

void SetValue(QLineEdit* edit, double value, TRtAxisScaling scaling, bool fixed) {
    // Auto-ranged ends are read-only: they show the current view, and ApplyValue ignores edits to
    // them.
    edit->setReadOnly(!fixed);
    // Only when it differs: setText would also move the cursor of someone reading the field.
    const QString text = ValueText(value, scaling);
    if (!edit->isModified() && edit->text() != text)
        edit->setText(text);
}

} // namespace

TRtGraphSettingsDialog::TRtGraphSettingsDialog(TRtGraph2D* graph, QWidget* parent)
    : QDialog(parent), graph_(graph) {
    // Modeless, so the graph stays usable while the dialog is open.
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    axesLayout_ = new QVBoxLayout;
    layout->addLayout(axesLayout_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Enter in a field applies it; it must not close the dialog as well.
    for (QAbstractButton* button : buttons->buttons())
        if (auto* push = qobject_cast<QPushButton*>(button))
            push->setAutoDefault(false);
    // Close only hides the dialog, so it and its rows survive until the next
    // TRtGraphSettingsTool::Show, which reloads them.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);
    layout->addWidget(buttons);
    Rebuild();
    // View changes refresh the fields only while the dialog is visible.
    connect(graph, &TRtGraph2D::ViewChanged, this, [this] {
        if (isVisible())
            Reload();
    });
}

void TRtGraphSettingsDialog::Rebuild() {
    if (!graph_)
        return;
    const QList<TRtAxis*> axes = graph_->Axes();
    // Rows are kept when the list holds the same axes in the same order, so a rebuild does not
    // discard text being typed.
    bool same = int(rows_.size()) == axes.size();
    for (std::size_t i = 0; same && i < rows_.size(); ++i)
        same = rows_[i].axis == axes[int(i)];
    if (same && axesPage_)
        return;
    // Deleting the page deletes every group and field in it, together with their connections;
    // rows_ then points at deleted widgets and is cleared.
    delete axesPage_;
    rows_.clear();
    axesPage_ = new QWidget(this);
    // Parenting the layout installs it on axesPage_, where AddRow finds it through layout().
    new QVBoxLayout(axesPage_);
    axesLayout_->addWidget(axesPage_);
    for (int i = 0; i < axes.size(); ++i)
        AddRow(axes[i], i);
    Reload();
}

void TRtGraphSettingsDialog::AddRow(TRtAxis* axis, int index) {
    auto* group = new QGroupBox(axesPage_);
    auto* form = new QFormLayout(group);
    AxisRow row{axis,
                group,
                new QLineEdit(group),
                new QLineEdit(group),
                new QLineEdit(group),
                NewModeBox(group),
                NewModeBox(group)};
    const QString suffix = QString::number(index);
    // Wide enough for a full date-time text plus a margin, the same width for every axis.
    const int valueWidth =
        row.start->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + 16;
    row.start->setMinimumWidth(valueWidth);
    row.stop->setMinimumWidth(valueWidth);
    // Each name ends in the axis index, so every field in every group has a distinct name.
    row.caption->setObjectName(QStringLiteral("AxisCaption") + suffix);
    row.start->setObjectName(QStringLiteral("AxisStart") + suffix);
    row.stop->setObjectName(QStringLiteral("AxisStop") + suffix);
    row.startEnd->setObjectName(QStringLiteral("AxisStartEnd") + suffix);
    row.stopEnd->setObjectName(QStringLiteral("AxisStopEnd") + suffix);
    form->addRow(QStringLiteral("Caption"), row.caption);
    auto* startLine = new QHBoxLayout;
    startLine->addWidget(row.start, 1);
    startLine->addWidget(row.startEnd);
    form->addRow(QStringLiteral("Start"), startLine);
    auto* stopLine = new QHBoxLayout;
    stopLine->addWidget(row.stop, 1);
    stopLine->addWidget(row.stopEnd);
    form->addRow(QStringLiteral("Stop"), stopLine);
    axesPage_->layout()->addWidget(group);

    // Each lambda captures its own copy of the row. Its widget pointers live as long as the page.
    // Its axis is a QPointer that becomes null if the axis is deleted, and the Apply methods check
    // for that.
    connect(row.caption, &QLineEdit::editingFinished, this, [this, row] { ApplyCaption(row); });
    connect(row.start, &QLineEdit::editingFinished, this, [this, row] { ApplyValue(row, true); });
    connect(row.stop, &QLineEdit::editingFinished, this, [this, row] { ApplyValue(row, false); });
    connect(row.startEnd, &QComboBox::currentIndexChanged, this, [this, row] { ApplyMode(row, true); });
    connect(row.stopEnd, &QComboBox::currentIndexChanged, this, [this, row] { ApplyMode(row, false); });
    rows_.push_back(row);
}

void TRtGraphSettingsDialog::Reload() {
    for (const AxisRow& row : rows_) {
        if (!row.axis)
            continue;
        const TRtAxis* axis = row.axis;
        // The row's position in rows_; groups without a caption are numbered from 1.
        const int index = int(&row - rows_.data());
        row.group->setTitle(axis->Caption().isEmpty() ? QStringLiteral("Axis %1").arg(index + 1)
                                                      : axis->Caption());
        // Same guard as in SetValue: a caption the user has modified is not overwritten.
        if (!row.caption->isModified() && row.caption->text() != axis->Caption())
            row.caption->setText(axis->Caption());
        // An auto-ranged end shows the value it has now.
        const bool startFixed = axis->StartEnd() == TRtAxisEnd::Fixed;
        const bool stopFixed = axis->StopEnd() == TRtAxisEnd::Fixed;
        SetValue(row.start, startFixed ? axis->Start() : axis->ViewStart(), axis->Scaling(), startFixed);
        SetValue(row.stop, stopFixed ? axis->Stop() : axis->ViewStop(), axis->Scaling(), stopFixed);
        SetMode(row.startEnd, axis->StartEnd());
        SetMode(row.stopEnd, axis->StopEnd());
    }
}

void TRtGraphSettingsDialog::ApplyCaption(const AxisRow& row) {
    // Clearing the flag first lets later Reloads write the axis's caption into this field again.
    row.caption->setModified(false);
    if (graph_ && row.axis)
        graph_->UserSetAxisCaption(row.axis, row.caption->text());
}

void TRtGraphSettingsDialog::ApplyValue(const AxisRow& row, bool start) {
    QLineEdit* edit = start ? row.start : row.stop;
    // editingFinished also fires on focus loss, and on Enter with unchanged text. Only a modified,
    // writable field is applied; in every other case the fields just reload.
    const bool modified = edit->isModified();
    edit->setModified(false);
    if (!graph_ || !row.axis || !modified || edit->isReadOnly()) {
        Reload();
        return;
    }
    double value = 0;
    if (!ParseValue(edit->text(), row.axis->Scaling(), value)) {
        Reload(); // not a number: back to what the axis has
        return;
    }
    // Only the edited end changes; the other end and both modes come from the axis's current
    // range.
    TRtAxisRange range = row.axis->Range();
    (start ? range.Start : range.Stop) = value;
    graph_->UserSetAxisRange(row.axis, range);
    Reload();
}

void TRtGraphSettingsDialog::ApplyMode(const AxisRow& row, bool start) {
    if (!graph_ || !row.axis)
        return;
    const TRtAxisEnd mode =
        (start ? row.startEnd : row.stopEnd)->currentIndex() == 0 ? TRtAxisEnd::AutoRange : TRtAxisEnd::Fixed;
    TRtAxisRange range = row.axis->Range();
    // Fixing an end keeps the view where it is.
    if (mode == TRtAxisEnd::Fixed) {
        // Example: switching Start from AutoRange to Fixed while the view starts at 3.2 stores 3.2
        // as Start. Switching back to AutoRange leaves the stored value unchanged.
        if (start && range.StartEnd == TRtAxisEnd::AutoRange)
            range.Start = row.axis->ViewStart();
        if (!start && range.StopEnd == TRtAxisEnd::AutoRange)
            range.Stop = row.axis->ViewStop();
    }
    (start ? range.StartEnd : range.StopEnd) = mode;
    graph_->UserSetAxisRange(row.axis, range);
    Reload();
}
