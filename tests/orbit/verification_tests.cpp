// SGP4 against the verification set that python3-sgp4 ships: every
// near-Earth case at every listed time, and where the model gives up, the
// same time. The files are read from the installed package.
#include "sgp4.h"

#include <QFile>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

using namespace nobrel::orbit;

namespace {

struct Listed {
    double minutes;
    double r[3];
    double v[3];
};

struct Case {
    QByteArray line1, line2; // as in the file, with the start, stop and step after line 2
    std::vector<Listed> listed;
};

QString PackageFolder()
{
    QProcess python;
    python.start(QStringLiteral(NOBREL_PYTHON3),
                 {QStringLiteral("-c"), QStringLiteral("import os, sgp4; print(os.path.dirname(sgp4.__file__))")});
    python.waitForFinished(30000);
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed();
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// The cases in file order; tcppver.out has one section per case, in the same order.
std::vector<Case> ReadCases(const QString& folder)
{
    std::vector<Case> cases;
    const QList<QByteArray> tle = ReadAll(folder + "/SGP4-VER.TLE").split('\n');
    for (qsizetype i = 0; i + 1 < tle.size(); ++i)
        if (tle[i].startsWith("1 ") && tle[i + 1].startsWith("2 "))
            cases.push_back({tle[i].trimmed(), tle[i + 1].trimmed(), {}});
    std::size_t section = 0;
    for (const QByteArray& line : ReadAll(folder + "/tcppver.out").split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() == 2 && fields[1] == "xx")
            ++section;
        else if (fields.size() >= 7 && section >= 1 && section <= cases.size())
            cases[section - 1].listed.push_back({fields[0].toDouble(),
                                                 {fields[1].toDouble(), fields[2].toDouble(), fields[3].toDouble()},
                                                 {fields[4].toDouble(), fields[5].toDouble(), fields[6].toDouble()}});
    }
    EXPECT_EQ(section, cases.size());
    return cases;
}

// Some cases carry deliberately wrong checksums; the model is what is tested here.
QByteArray WithChecksum(const QByteArray& line)
{
    QByteArray fixed = line.left(68);
    return fixed + char('0' + ElementsChecksum(fixed));
}

// The times the verification program prints: 0, then start to stop by step, stop itself last.
std::vector<double> Times(const QByteArray& line2)
{
    const QList<QByteArray> f = line2.mid(69).simplified().split(' ');
    const double start = f.value(0).toDouble(), stop = f.value(1).toDouble(), step = f.value(2).toDouble();
    std::vector<double> times{0.0};
    double t = start;
    for (; t <= stop; t += step)
        if (!(t == 0 && start == 0))
            times.push_back(t);
    if (t - stop < step - 1e-6)
        times.push_back(stop);
    return times;
}

// The near-Earth cases where python3-sgp4 reports an error, and which.
const std::map<std::string, ModelError> kStops{{"22312", ModelError::MeanEccentricity},
                                               {"28350", ModelError::MeanEccentricity},
                                               {"28872", ModelError::Decayed},
                                               {"29141", ModelError::Decayed}};

double Distance(const double* a, const double* b)
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

} // namespace

TEST(Sgp4Verification, EveryNearEarthCaseAgreesAtEveryListedTime)
{
    const QString folder = PackageFolder();
    ASSERT_FALSE(folder.isEmpty()) << "python3-sgp4 is not installed (tools/dev/bootstrap installs it)";
    const std::vector<Case> cases = ReadCases(folder);
    int nearEarth = 0, deepSpace = 0, stopped = 0, compared = 0;
    double worstR = 0, worstV = 0;
    for (const Case& c : cases) {
        const ElementsResult read = ParseElements(WithChecksum(c.line1), WithChecksum(c.line2));
        ASSERT_TRUE(read.elements) << read.error.toStdString();
        const Sgp4::Made made = Sgp4::FromElements(*read.elements);
        const std::string name = c.line1.mid(2, 5).toStdString();
        if (!made.model) {
            // 1440 / 225 revolutions a day, less the few per mille that the Kozai correction takes off.
            EXPECT_LT(read.elements->meanMotion, 6.45) << name;
            EXPECT_TRUE(made.error.contains("deep-space model")) << made.error.toStdString();
            ++deepSpace;
            continue;
        }
        ++nearEarth;
        const std::vector<double> times = Times(c.line2);
        ASSERT_FALSE(c.listed.empty()) << name;
        ASSERT_LE(c.listed.size(), times.size()) << name;
        for (std::size_t i = 0; i < c.listed.size(); ++i) {
            const Listed& want = c.listed[i];
            ASSERT_NEAR(want.minutes, times[i], 1e-6) << name;
            State got;
            ASSERT_EQ(made.model->Propagate(want.minutes, got), ModelError::None) << name << " at " << want.minutes;
            const double dr = Distance(got.r, want.r), dv = Distance(got.v, want.v);
            EXPECT_LT(dr, 1e-3) << name << " at " << want.minutes << " min: position off by " << dr * 1000 << " m";
            EXPECT_LT(dv, 1e-6) << name << " at " << want.minutes << " min: velocity off by " << dv * 1e6 << " mm/s";
            worstR = std::max(worstR, dr);
            worstV = std::max(worstV, dv);
            ++compared;
        }
        // Where the verification program stopped, the model gave up, for the reason python3-sgp4 gives.
        const auto reason = kStops.find(name);
        ASSERT_EQ(c.listed.size() < times.size(), reason != kStops.end()) << name;
        if (reason != kStops.end()) {
            State got;
            EXPECT_EQ(made.model->Propagate(times[c.listed.size()], got), reason->second)
                << name << " at " << times[c.listed.size()];
            ++stopped;
        }
    }
    std::printf("%d near-Earth cases, %d states compared, worst %.3g m and %.3g mm/s; %d stop with the model's "
                "error; %d deep-space cases refused\n",
                nearEarth, compared, worstR * 1000, worstV * 1e6, stopped, deepSpace);
    EXPECT_GE(nearEarth, 9);
    EXPECT_EQ(stopped, int(kStops.size()));
}
