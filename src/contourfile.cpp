#include "contourfile.h"

#include "contourgeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace ContourFile {

namespace {

QString g(double value)
{
    return QString::number(value, 'g', 6);
}

QString fixed(float value, int decimals)
{
    return QString::number(double(value), 'f', decimals);
}

// The pass count as the reader takes it: a whole number within int.
int wholePasses(float passes)
{
    if (!std::isfinite(passes))
        return 0;
    return int(std::clamp<double>(std::trunc(double(passes)), std::numeric_limits<int>::min(),
                                  std::numeric_limits<int>::max()));
}

// What a cell written with `decimals` reads back as.
float asShown(float value, int decimals)
{
    return fixed(value, decimals).toFloat();
}

// Whitespace-separated values, as a text stream reads them; every read fails at the end of the
// text or on a token that is not a finite number of the asked kind.
class Cursor
{
public:
    explicit Cursor(const QString& text) : m_text(text) {}

    // A line or a word longer than the editor takes was met: reading stops there.
    bool tooLong() const { return m_tooLong; }

    // Nothing but blanks and line ends is left (nothing is read).
    bool atEnd() const { return ahead() == m_text.size(); }

    // The next token is a technology row's marker, "+" or "-" (nothing is read).
    bool atRowMarker() const
    {
        const int size = m_text.size();
        const int pos = ahead();
        return pos < size && (m_text.at(pos) == QLatin1Char('+') || m_text.at(pos) == QLatin1Char('-')) &&
               (pos + 1 == size || m_text.at(pos + 1).isSpace());
    }

    QString line()
    {
        const int end = lineEnd();
        if (end - m_pos > ContourLimits::kMaxLineChars) {
            m_tooLong = true;
            m_pos = m_text.size();
            return QString();
        }
        QString result = m_text.mid(m_pos, end - m_pos);
        m_pos = end < m_text.size() ? end + 1 : end;
        if (result.endsWith(QLatin1Char('\r')))
            result.chop(1);
        // A text on one line holds no line breaks (as the writer keeps it).
        return result.replace(QLatin1Char('\r'), QLatin1Char(' '));
    }

    // The rest of the current line after one blank.
    QString restOfLine()
    {
        if (m_pos < m_text.size() && m_text.at(m_pos) == QLatin1Char(' '))
            ++m_pos;
        return line();
    }

    bool word(QString* out)
    {
        QStringRef token;
        if (!next(&token))
            return false;
        *out = token.toString();
        return true;
    }

    bool real(float* out)
    {
        QStringRef token;
        bool ok = false;
        const float value = next(&token) ? token.toFloat(&ok) : 0.0f;
        if (!ok || !std::isfinite(value))
            return false;
        *out = value;
        return true;
    }

    // Passes over `count` tokens without reading their values.
    bool skip(int count)
    {
        QStringRef token;
        for (int i = 0; i < count; ++i) {
            if (!next(&token))
                return false;
        }
        return true;
    }

    bool integer(int* out)
    {
        QStringRef token;
        bool ok = false;
        const int value = next(&token) ? token.toInt(&ok) : 0;
        if (!ok)
            return false;
        *out = value;
        return true;
    }

private:
    // The next whitespace-separated token, in place.
    bool next(QStringRef* token)
    {
        const int size = m_text.size();
        m_pos = ahead();
        const int start = m_pos;
        while (m_pos < size && !m_text.at(m_pos).isSpace())
            ++m_pos;
        if (m_pos - start > ContourLimits::kMaxLineChars) {
            m_tooLong = true;
            m_pos = size;
            return false;
        }
        *token = m_text.midRef(start, m_pos - start);
        return m_pos > start;
    }

    // Where the next token begins: the end of the text when only whitespace is left.
    int ahead() const
    {
        int pos = m_pos;
        while (pos < m_text.size() && m_text.at(pos).isSpace())
            ++pos;
        return pos;
    }

    int lineEnd() const
    {
        const int end = m_text.indexOf(QLatin1Char('\n'), m_pos);
        return end < 0 ? m_text.size() : end;
    }

    QString m_text;
    int m_pos = 0;
    bool m_tooLong = false;
};

QString tooLongLine()
{
    return QStringLiteral("строка длиннее %1 символов").arg(ContourLimits::kMaxLineChars);
}

bool readPoint(Cursor& in, const Schema& schema, ContourPoint* point)
{
    const bool linear = schema.linear();
    for (int i = 0; i < schema.axisNames().size(); ++i) {
        float value = 0;
        if (!in.real(&value))
            return false;
        point->coords << asShown(value, 2);
    }
    if (!linear)
        return true;
    SegmentParams& seg = point->segment;
    if (!in.integer(&seg.type))
        return false;
    if (seg.type != 0 && !(in.integer(&seg.direction) && in.integer(&seg.plane) && in.real(&seg.radius)))
        return false;
    // Every type but a line and an arc is an end: the table shows "Конец" and stores no more.
    if (seg.type != SegmentParams::Line && seg.type != SegmentParams::Arc)
        seg = SegmentParams();
    return true;
}

// A point beyond the editor's bound: only as far as needed to find the next one.
bool skipPoint(Cursor& in, const Schema& schema)
{
    if (!in.skip(schema.axisNames().size()))
        return false;
    if (!schema.linear())
        return true;
    int type = 0;
    return in.integer(&type) && (type == 0 || in.skip(3));
}

bool readTechPoint(Cursor& in, TechRow* row)
{
    float v[6];
    for (float& value : v) {
        if (!in.real(&value))
            return false;
    }
    row->path = asShown(v[0], 2);
    row->Ir = asShown(v[1], 1);
    row->If = asShown(v[2], 0);
    row->Ix = asShown(v[3], 1);
    row->Iy = asShown(v[4], 1);
    row->speed = asShown(v[5], 1);
    int flag = 0;
    if (!in.integer(&flag))
        return false;
    if (flag == TechRow::SweepOff) {
        row->sweep = TechRow::SweepOff;
    } else if (flag == TechRow::SweepSet) {
        RasterParams& r = row->raster;
        if (!(in.integer(&r.type) && in.real(&r.ampX) && in.real(&r.ampY) && in.integer(&r.angle) &&
              in.integer(&r.freq) && in.real(&r.shiftX) && in.real(&r.shiftY) && in.real(&r.param) &&
              in.integer(&r.reverse)))
            return false;
        row->sweep = TechRow::SweepSet;
    } else {
        row->sweep = TechRow::SweepNone;   // an unknown flag leaves the cell as it is: empty
    }
    return true;
}

// A technology row after its marker: "-" a comment, the rest of its line; any other a data row.
bool readTechRow(Cursor& in, TechRow* row)
{
    QString marker;
    if (!in.word(&marker))
        return false;
    if (marker != QLatin1String("-"))
        return readTechPoint(in, row);
    row->kind = TechRow::Comment;
    row->on = false;
    row->comment = in.restOfLine();
    return !in.tooLong();
}

// One reading of a file's text, in the file's order: each part takes up where the one before
// ended and is false where the reading stops (the file ends, or holds what cannot be read, or
// goes beyond a bound); the tally then says what was read and what was left out.
class Reader
{
public:
    Reader(const QByteArray& bytes, bool cut)
        // A file cut at the bound ends in a line that is whole only by chance.
        : m_cut(cut), m_in(QString::fromUtf8(cut ? bytes.left(bytes.lastIndexOf('\n') + 1) : bytes))
    {
    }

    // The name, the scheme and its values, the passes and the weld speed.
    bool header()
    {
        m_c.name = m_in.line();
        QString id;
        if (!m_in.word(&id))
            return false;
        m_c.valid = true;

        float D = 0, cx = 0, cy = 0, P = 0, weldSpeed = 0;
        int closed = 0, passes = 1;
        const bool read = m_in.real(&D) && m_in.real(&cx) && m_in.real(&cy) && m_in.real(&P) &&
                          m_in.integer(&m_c.plane) && m_in.integer(&closed) && m_in.integer(&passes) &&
                          m_in.real(&weldSpeed);
        ContourSnapshot& s = m_c.snapshot;
        s.schema.reset(createSchema(id, D, P, m_c.plane));
        if (s.schema->rotate()) {
            s.centerX = cx;
            s.centerY = cy;
        }
        s.ring = closed != 0;
        s.closeDirect = true;
        s.passes = float(passes);
        s.weldSpeed = weldSpeed;
        s.pointCount = P;
        return read;
    }

    // The contour points: those beyond the editor's bound are passed over, so that the technology
    // rows after them are read.
    bool points()
    {
        int count = 0;
        if (!m_in.integer(&count))
            return false;
        ContourSnapshot& s = m_c.snapshot;
        m_c.countedPoints = std::max(count, 0);
        m_c.heldPoints = 0;
        for (int r = 0; r < m_c.countedPoints; ++r, ++m_c.heldPoints) {
            if (r >= ContourLimits::kMaxPoints) {
                if (r == ContourLimits::kMaxPoints)
                    m_bounds << QStringLiteral("точек контура %1, редактор вмещает не более %2")
                                    .arg(m_c.countedPoints)
                                    .arg(r);
                if (!skipPoint(m_in, *s.schema))
                    return false;
                continue;
            }
            ContourPoint point;
            if (!readPoint(m_in, *s.schema, &point))
                return false;
            s.points << point;
        }
        if (s.schema->circle() && s.points.size() >= 2)
            s.inverted = s.points.at(s.points.size() - 2).coords.value(0) > s.points.last().coords.value(0);
        return true;
    }

    // The technology rows: those the file counts, and any further rows after them up to its end
    // (a row added by hand, a count changed by hand). The last of them is the file's last row.
    bool technology()
    {
        int m = 0;
        if (!m_in.integer(&m))
            return false;
        ContourSnapshot& s = m_c.snapshot;
        m_c.countedRows = std::max(m, 0);
        m_c.heldRows = 0;
        // Of a contour cut short, the technology rows beyond its seam have no place on it.
        m_pointsCut = m_c.countedPoints > s.points.size();
        m_seam = m_pointsCut ? asShown(ContourGeometry::updateLength(s).seam, 2) : 0.0f;
        // A row is kept once the next one is read whole, or none is: only then is it known whether
        // it is the last. Where the file holds every row it counts, the last row read whole is its
        // end row, whatever follows that cannot be read.
        TechRow row;
        bool pending = false;
        bool whole = true;
        while (m_c.heldRows < m_c.countedRows || m_in.atRowMarker()) {
            TechRow next;
            whole = readTechRow(m_in, &next);
            if (!whole)
                break;
            if (pending)
                take(row, false);
            row = std::move(next);
            pending = true;
            ++m_c.heldRows;
        }
        if (pending)
            take(row, m_c.heldRows >= m_c.countedRows);
        return whole;
    }

    // Nothing follows the technology rows but blanks and line ends: any other text there (a row
    // damaged or cut, a line added by hand) is what the file holds and was not read.
    bool nothingAfter() const { return m_in.atEnd(); }

    // Wherever the reading ended (`readToEnd`: at the end of the text): the bounds passed (in
    // file order, a line beyond its bound and the file's size last), what was left out, and
    // whether the file holds just what it counts.
    Contents tally(bool readToEnd)
    {
        m_c.readToEnd = readToEnd;
        if (m_noRoom)
            m_bounds << QStringLiteral("строк технологии %1, редактор вмещает не более %2")
                            .arg(std::max(m_c.countedRows, m_c.heldRows))
                            .arg(ContourLimits::kMaxTechRows);
        if (m_in.tooLong())
            m_bounds << tooLongLine();
        if (m_cut)
            m_bounds << QStringLiteral("файл больше %1 МБ").arg(ContourLimits::kMaxFileBytes >> 20);
        m_c.beyondLimits = m_bounds.join(QStringLiteral("; "));
        m_c.stoppedAtBound = m_cut || m_in.tooLong();
        // Where the reading stopped at a bound, the file goes on after it: with what it counts, as
        // far as is known. Elsewhere it held what was read, whatever it counts.
        const ContourSnapshot& s = m_c.snapshot;
        const int points = m_c.stoppedAtBound ? std::max(m_c.countedPoints, m_c.heldPoints) : m_c.heldPoints;
        const int rows = m_c.stoppedAtBound ? std::max(m_c.countedRows, m_c.heldRows) : m_c.heldRows;
        m_c.pointsLeftOut = std::max(0, points - s.points.size());
        m_c.rowsLeftOut = m_c.countedRows < 0 ? -1 : rows - s.tech.size();
        m_c.complete = readToEnd && m_bounds.isEmpty() && m_c.heldPoints == m_c.countedPoints &&
                       m_c.heldRows == m_c.countedRows;
        return m_c;
    }

private:
    // Keeps a row read, where it has a place: the end row whatever its path (the editor sets it to
    // the seam); every other row on the kept seam while the table leaves room for the end row.
    void take(const TechRow& row, bool last)
    {
        if (!row.isComment())
            m_onSeam = !m_pointsCut || row.path <= m_seam;
        if (!m_onSeam && !(last && !row.isComment()))
            return;
        QList<TechRow>& tech = m_c.snapshot.tech;
        if (tech.size() >= (last ? ContourLimits::kMaxTechRows : ContourLimits::kMaxTechRows - 1)) {
            m_noRoom = true;
            return;
        }
        tech << row;
        m_c.lastRowIsEnd = last;
    }

    const bool m_cut;
    Cursor m_in;
    Contents m_c;
    QStringList m_bounds;
    bool m_pointsCut = false;  // points were passed over: the seam kept is shorter
    float m_seam = 0;          // its length
    bool m_onSeam = true;      // the last data row read lies on the kept seam
    bool m_noRoom = false;     // a row on it found the table full
};

}  // namespace

QByteArray write(const QString& name, const ContourSnapshot& s)
{
    if (!s.schema)
        return QByteArray();
    const Schema& schema = *s.schema;
    const bool linear = schema.linear();
    const QString blank = QStringLiteral(" ");
    QString out;
    // Line breaks inside a text would split its line and shift every value after it.
    auto oneLine = [](QString text) {
        return text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    };
    out += oneLine(name) + QLatin1Char('\n');
    out += schema.id() + QLatin1Char('\n');
    out += g(schema.D()) + blank + g(s.centerX) + blank + g(s.centerY) + QLatin1Char('\n');
    out += g(s.pointCount) + blank + QString::number(schema.Aux()) + QLatin1Char('\n');
    // The pass count is read back as a whole number: it is written as one.
    out += QString::number(s.ring ? 1 : 0) + blank + QString::number(wholePasses(s.passes)) + QLatin1Char('\n');
    out += g(s.weldSpeed) + QLatin1Char('\n');
    out += QString::number(s.points.size()) + QLatin1Char('\n');
    for (const ContourPoint& p : s.points) {
        for (int i = 0; i < schema.axisNames().size(); ++i)
            out += fixed(i < p.coords.size() ? p.coords.at(i) : 0.0f, 2) + blank;
        if (linear) {
            const SegmentParams& seg = p.segment;
            if (seg.type == SegmentParams::Line || seg.type == SegmentParams::Arc)
                out += QString::number(seg.type) + blank + QString::number(seg.direction) + blank +
                       QString::number(seg.plane) + blank + g(seg.radius) + blank;
            else
                out += QStringLiteral("0 ");
        }
        out += QLatin1Char('\n');
    }
    out += QString::number(s.tech.size()) + QLatin1Char('\n');
    for (const TechRow& row : s.tech) {
        if (row.isComment()) {
            out += QStringLiteral("- ") + oneLine(row.comment) + QLatin1Char('\n');
            continue;
        }
        out += QStringLiteral("+ ") + fixed(row.path, 2) + blank + fixed(row.Ir, 1) + blank + fixed(row.If, 0) +
               blank + fixed(row.Ix, 1) + blank + fixed(row.Iy, 1) + blank + fixed(row.speed, 1) + blank;
        if (row.sweep == TechRow::SweepOff) {
            out += QStringLiteral("0 ");
        } else if (row.sweep == TechRow::SweepNone) {
            out += QStringLiteral("2 ");
        } else {
            const RasterParams& r = row.raster;
            out += QStringLiteral("1 ") + QString::number(r.type) + blank + g(r.ampX) + blank + g(r.ampY) + blank +
                   QString::number(r.angle) + blank + QString::number(r.freq) + blank + g(r.shiftX) + blank +
                   g(r.shiftY) + blank + g(r.param) + blank + QString::number(r.reverse);
        }
        out += QLatin1Char('\n');
    }
    return out.toUtf8();
}

Contents read(const QByteArray& bytes, bool cut)
{
    Reader reader(bytes, cut);
    return reader.tally(reader.header() && reader.points() && reader.technology() && reader.nothingAfter());
}

QString leftOutText(const Contents& c)
{
    QStringList parts;
    if (c.pointsLeftOut > 0)
        parts << QStringLiteral("точек контура %1").arg(c.pointsLeftOut);
    if (c.rowsLeftOut > 0)
        parts << QStringLiteral("строк технологии %1").arg(c.rowsLeftOut);
    QString text = parts.isEmpty() ? QString() : QStringLiteral("не загружено ") + parts.join(QStringLiteral(", "));
    if (c.rowsLeftOut < 0)
        text += (text.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("строки технологии не прочитаны");
    return text;
}

QString countsText(const Contents& c)
{
    if (!c.valid || c.stoppedAtBound || c.complete)
        return QString();
    QStringList parts;
    if (c.countedPoints < 0)
        parts << QStringLiteral("точки контура не прочитаны");
    else if (c.heldPoints != c.countedPoints)
        parts << QStringLiteral("точек контура указано %1, прочитано %2").arg(c.countedPoints).arg(c.heldPoints);
    if (c.countedRows < 0)
        parts << QStringLiteral("строки технологии не прочитаны");
    else if (c.heldRows != c.countedRows)
        parts << QStringLiteral("строк технологии указано %1, прочитано %2").arg(c.countedRows).arg(c.heldRows);
    if (c.countedRows >= 0 && c.heldRows >= c.countedRows && !c.readToEnd)
        parts << QStringLiteral("после строк технологии есть текст, который не удалось прочитать");
    return parts.join(QStringLiteral("; "));
}

}  // namespace ContourFile
