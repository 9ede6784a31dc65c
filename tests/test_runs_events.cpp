// Section events of whole runs: who writes which line, what the section
// and section energy files hold, and files of hemispheres without events.
#include "records.hpp"
#include "run_fixture.hpp"

#include <cctype>
#include <cmath>
#include <map>
#include <regex>
#include <tuple>

using namespace runs;

namespace {

struct EventLine {
    int rank;
    std::string hemisphere;
    std::string p, t;  // the two 10-column fields
    long step;
};

// Event lines of a run started with --tag-output: "[job,rank]<stdout>:line".
std::vector<EventLine> event_lines(const std::string& out) {
    static const std::regex tagged(R"(^\[\d+,(\d+)\]<stdout>:(.*)$)");
    std::vector<EventLine> events;
    for (const auto& line : lines_of(out)) {
        std::smatch m;
        if (!std::regex_match(line, m, tagged)) continue;
        const std::string text = m[2];
        if (text.size() != 38) continue;
        const std::string name = text.substr(5, 5);
        if (text.substr(0, 5) != "     " || (name != "north" && name != "south"))
            continue;
        events.push_back({std::stoi(m[1]), name, text.substr(10, 10),
                          text.substr(20, 10), std::stol(text.substr(30))});
    }
    return events;
}

std::vector<EventLine> of(const std::vector<EventLine>& all,
                          const std::string& hemisphere) {
    std::vector<EventLine> some;
    for (const auto& e : all)
        if (e.hemisphere == hemisphere) some.push_back(e);
    return some;
}

// Value of a fixed-format exponent field: "0.ddd" and a signed exponent,
// after the letter D or E or, with three exponent digits, after no letter.
double exponent_value(const std::string& field) {
    const std::size_t sign = field.find_last_of("+-");
    std::string mantissa = field.substr(0, sign);
    if (!mantissa.empty() && std::isalpha(static_cast<unsigned char>(mantissa.back())))
        mantissa.pop_back();
    return std::stod(mantissa + "e" + field.substr(sign));
}

struct Owners {
    int nprocs, north, south;  // owners of the record columns 51 and 351
};

class Events : public testing::TestWithParam<Owners> {};

// The owner of each record column writes the event line and the section
// record; process 0 writes one section energy record per event.
TEST_P(Events, AreRecordedByTheOwnersOfTheRecordColumns) {
    const Owners o = GetParam();
    const double time0 = 3.0;
    Case c = make_case("events" + std::to_string(o.nprocs),
                       "--seed 11 --ntime 1 --time0 3.0");
    const Result r = run_pelmox(c.run(), o.nprocs, "--tag-output");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto all = event_lines(r.out);

    for (const auto& [name, owner, section, energy, flag] :
         {std::tuple{"north", o.north, "pelmoxn.px", "esymmn.dat", "0"},
          std::tuple{"south", o.south, "pelmoxs.px", "esymms.dat", "1"}}) {
        const auto events = of(all, name);
        ASSERT_GE(events.size(), 1u) << "no " << name << " event";
        const auto records = lines_of(file_text(c.at(section)));
        const auto energies = lines_of(file_text(c.at(energy)));
        ASSERT_EQ(records.size(), events.size()) << section;
        ASSERT_EQ(energies.size(), events.size()) << energy;
        for (std::size_t k = 0; k < events.size(); ++k) {
            const EventLine& e = events[k];
            EXPECT_EQ(e.rank, owner) << name;
            EXPECT_GT(e.step, 1) << "the first step of a run never fires";
            if (k > 0) {
                EXPECT_GT(e.step, events[k - 1].step);
            }
            const double time = static_cast<double>(e.step) / 6000.0 + time0;
            ASSERT_EQ(records[k].size(), 63u);
            EXPECT_EQ(records[k].substr(42),
                      rec::exponent_field(time, 21, 13, 'E'));
            // the event line shows the section record's values to 3 digits
            EXPECT_EQ(e.p, rec::exponent_field(std::stod(records[k].substr(0, 21)),
                                               10, 3, 'E'));
            EXPECT_EQ(e.t, rec::exponent_field(std::stod(records[k].substr(21, 21)),
                                               10, 3, 'E'));
            ASSERT_EQ(energies[k].size(), 62u);
            EXPECT_EQ(energies[k].substr(40),
                      rec::exponent_field(time, 20, 13, 'D') + " " + flag);
        }
    }
}

// A south event in a step without a north event gathers the new fields
// itself: its energies are those of its own step, not those of the event
// before it.
TEST(Events, SouthEventAloneGathersTheFieldsItself) {
    Case c = make_case("southalone", "--seed 11 --ntime 1");
    const Result r = run_pelmox(c.run(), 4, "--tag-output");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto all = event_lines(r.out);
    std::map<long, std::string> energies;  // step -> ESYM and EANTI fields
    std::map<long, int> hemispheres;       // step -> 1 north, 2 south, 3 both
    const auto north = of(all, "north"), south = of(all, "south");
    const auto en = lines_of(file_text(c.at("esymmn.dat")));
    const auto es = lines_of(file_text(c.at("esymms.dat")));
    ASSERT_EQ(en.size(), north.size());
    ASSERT_EQ(es.size(), south.size());
    for (std::size_t k = 0; k < north.size(); ++k) {
        energies[north[k].step] = en[k].substr(0, 40);
        hemispheres[north[k].step] |= 1;
    }
    for (std::size_t k = 0; k < south.size(); ++k) {
        energies[south[k].step] = es[k].substr(0, 40);
        hemispheres[south[k].step] |= 2;
    }
    int alone = 0;
    std::string previous;
    for (const auto& [step, which] : hemispheres) {
        if (which == 2) {
            ++alone;
            EXPECT_NE(energies[step], previous) << "south event of step " << step;
        }
        previous = energies[step];
    }
    EXPECT_GE(alone, 1) << "the case has no south event alone";
}

INSTANTIATE_TEST_SUITE_P(ProcessCounts, Events,
                         testing::Values(Owners{2, 0, 1}, Owners{4, 0, 3},
                                         Owners{8, 1, 7}),
                         [](const testing::TestParamInfo<Owners>& i) {
                             return std::to_string(i.param.nprocs);
                         });

// A state of the symmetric parity family (P odd, T even under the mirror
// theta -> -theta) stays in it, so T changes sign at both trigger points
// in the same steps: the fields are gathered once and the two section
// energy records of the step differ only in the flag. All the energy is
// in the symmetric family, written first; and the record points 51 and
// 351 are mirror columns (402 - j), so the north and the south section
// record of a step hold the same T and opposite P.
TEST(Events, MirrorSymmetricStateFiresBothHemispheresTogether) {
    Case c = make_case("symmetric", "--seed 5 --symmetric --ntime 1");
    const Result r = run_pelmox(c.run(), 4, "--tag-output");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto all = event_lines(r.out);
    const auto north = of(all, "north");
    const auto south = of(all, "south");
    ASSERT_GE(north.size(), 1u);
    ASSERT_EQ(north.size(), south.size());
    const auto en = lines_of(file_text(c.at("esymmn.dat")));
    const auto es = lines_of(file_text(c.at("esymms.dat")));
    const auto pn = lines_of(file_text(c.at("pelmoxn.px")));
    const auto ps = lines_of(file_text(c.at("pelmoxs.px")));
    ASSERT_EQ(en.size(), north.size());
    ASSERT_EQ(es.size(), south.size());
    ASSERT_EQ(pn.size(), north.size());
    ASSERT_EQ(ps.size(), south.size());
    for (std::size_t k = 0; k < north.size(); ++k) {
        EXPECT_EQ(north[k].step, south[k].step);
        EXPECT_EQ(en[k].substr(0, 61), es[k].substr(0, 61));
        EXPECT_EQ(en[k].back(), '0');
        EXPECT_EQ(es[k].back(), '1');

        const double esym = exponent_value(en[k].substr(0, 20));
        const double eanti = exponent_value(en[k].substr(20, 20));
        EXPECT_GT(esym, 0.0) << "event " << k;
        EXPECT_LE(std::fabs(eanti), 1e-12 * esym) << "event " << k;

        // 13 printed digits: equal to a few units of the last one
        const double p_north = exponent_value(pn[k].substr(0, 21));
        const double p_south = exponent_value(ps[k].substr(0, 21));
        const double t_north = exponent_value(pn[k].substr(21, 21));
        const double t_south = exponent_value(ps[k].substr(21, 21));
        EXPECT_NE(p_north, 0.0) << "event " << k;
        EXPECT_NE(t_north, 0.0) << "event " << k;
        EXPECT_NEAR(p_south, -p_north, 1e-11 * std::fabs(p_north)) << "event " << k;
        EXPECT_NEAR(t_south, t_north, 1e-11 * std::fabs(t_north)) << "event " << k;
        EXPECT_EQ(pn[k].substr(42), ps[k].substr(42)) << "event " << k;
    }
}

// Output files that get no record in a run keep their earlier contents.
TEST(Events, FilesWithoutEventsKeepTheirContents) {
    Case c = make_case("quiet", "--ntime 0");
    const std::map<std::string, std::string> kept = {
        {"pelmoxn.px", "old north\n"},
        {"pelmoxs.px", "old south\n"},
        {"esymmn.dat", "old north energies\n"},
        {"esymms.dat", "old south energies\n"}};
    for (const auto& [name, text] : kept) write_text(c.at(name), text);
    const Result r = run_pelmox(c.run(), 8);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const auto& [name, text] : kept)
        EXPECT_EQ(file_text(c.at(name)), text) << name;
}

}  // namespace
