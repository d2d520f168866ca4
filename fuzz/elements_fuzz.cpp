// Arbitrary text into the elements reader: every input is either taken as a
// set whose fields obey the format's rules or refused with a sentence, and a
// taken set goes through the orbit model without harm. When the first byte
// is odd, every line of 69 characters gets its checksum made right first, so
// that mutations reach the rules behind the checksum.
#include "elements.h"
#include "sgp4.h"

#include <cmath>
#include <cstdlib>

using namespace nobrel::orbit;

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

int Checksum(const QByteArray& line)
{
    int sum = 0;
    for (int i = 0; i < 68; ++i)
        sum += line[i] == '-' ? 1 : (line[i] >= '0' && line[i] <= '9' ? line[i] - '0' : 0);
    return sum % 10;
}

QByteArray Repaired(const QByteArray& text)
{
    QList<QByteArray> lines = text.split('\n');
    for (QByteArray& line : lines)
        if (line.size() == 69)
            line[68] = char('0' + Checksum(line));
    return lines.join('\n');
}

void CheckTaken(const Elements& e, const QByteArray& text, qint64 wanted)
{
    for (const QByteArray* line : {&e.line1, &e.line2}) {
        Check(line->size() == 69 && text.contains(*line));
        for (char c : *line)
            Check(c >= 0x20 && c <= 0x7e);
        Check(line->back() - '0' == Checksum(*line));
    }
    // Both lines carry the one number, zero- or blank-padded.
    Check(e.line1.startsWith("1 ") && e.line2.startsWith("2 "));
    Check(e.line1.mid(2, 5).trimmed().toLongLong() == e.catalogue &&
          e.line2.mid(2, 5).trimmed().toLongLong() == e.catalogue);
    Check(e.catalogue >= 0 && e.catalogue <= 99999 && (wanted == 0 || e.catalogue == wanted));
    Check(e.eccentricity >= 0 && e.eccentricity < 1 && e.meanMotion > 0 && std::isfinite(e.meanMotion));
    Check(e.inclinationDeg >= 0 && e.inclinationDeg <= 180);
    for (double angle : {e.raanDeg, e.argPerigeeDeg, e.meanAnomalyDeg})
        Check(angle >= 0 && angle <= 360);
    Check(std::isfinite(e.epochUnix) && e.Epoch().isValid());
    Check(std::isfinite(e.bstar) && std::isfinite(e.meanMotionDot) && std::isfinite(e.meanMotionDdot));

    const Sgp4::Made made = Sgp4::FromElements(e);
    Check(made.model.has_value() != !made.error.isEmpty());
    if (!made.model)
        return;
    for (double minutes : {0.0, 90.0, -1440.0, 10080.0}) {
        State s;
        if (made.model->Propagate(minutes, s) == ModelError::None)
            for (double v : {s.r[0], s.r[1], s.r[2], s.v[0], s.v[1], s.v[2]})
                Check(std::isfinite(v));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    QByteArray text(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    if (data[0] & 1)
        text = Repaired(text);
    for (qint64 wanted : {qint64(0), qint64(25544)}) {
        const ElementsResult read = ReadElements(text, wanted);
        Check(read.elements.has_value() == read.error.isEmpty());
        if (read.elements)
            CheckTaken(*read.elements, text, wanted);
        else
            Check(read.error.startsWith("Line ") || read.error.startsWith("No orbital") ||
                  read.error.startsWith("None of"));
    }
    return 0;
}
