// rxifit's second objective in process, and rxifit as a process to its end,
// on the fixture tables with form-factor files written here: the objective
// against the by-name terms summed in its loop's order, at a first and a
// later evaluation (the pure element's terms kept from the first), on one
// and on several threads.
#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>

#include "core/format.h"
#include "intensity/coherent.h"
#include "intensity/compton.h"
#include "intensity/primary.h"
#include "intensity/secondary.h"
#include "programs/rxifit/fitrun.h"
#include "programs/rxifit/ssqrxiscat.h"
#include "sample/compounds.h"
#include "sample/elayers.h"
#include "support/fixture_tables.h"
#include "support/formfactor_fixture.h"
#include "support/scatter_by_name.h"
#include "support/testutil.h"

namespace xrf {
namespace {


class Ssqrxiscat_ : public ::testing::Test {
protected:
    void SetUp() override {
        test::FixtureTables().write(dir.path());
        test::write_flat_formfactors(dir.path());
        write("data/pwsettings.dat", "XRF 1.0 1.0 2.5 60.0 40.0\n");
        write("data/complist.dat", "Fe iron AT 1 Fe 1\nCr chromium AT 1 Cr 1\nNi nickel AT 1 Ni 1\n");
        write("data/sample.dat", "1\n3 0.05 1\nFe 0.70 0\nCr 0.18 0\nNi 0.12 1\n");
        write("data/lines.dat", "Fe ka1 1.0 0.62\nNi ka1 1.0 0.09\n");
        write("spectrum.dat", "4\n6.0 2.0\n9.5 3.5\n12.396 2.5\n20.0 1.5\n");
    }
    void write(const std::string& rel, const std::string& text) { test::write_file(dir / rel, text); }

    // The start of rxifit up to its pure intensities.
    std::unique_ptr<FitRun> started() {
        test::ScopedCwd cwd(dir.path());
        auto run = std::make_unique<FitRun>(kRxifit);
        start_fit_run(*run, true);
        pure_intensities(*run);
        return run;
    }

    // Line q's relative intensity from the by-name terms in the objective's
    // order, for the compound sample with the free parameters par.
    static double by_name(FitRun& run, int q, std::span<const double> par) {
        setpars(run.csample, par);
        ELayerSet set;
        comp2elem(run.csample, set, run.ad->elemtab);
        const LineRec& rec = run.inputs.lines[static_cast<size_t>(q)];
        const test::ByNameSums s = test::scatter_sums_by_name(run.context(), run.formfactors,
                                                              run.ad->elemtab.elemsym(rec.Z), rec.line.c_str(), set,
                                                              run.spectra[static_cast<size_t>(q)]);
        return s.sample / s.pure;
    }

    test::TempDir dir;
};

TEST_F(Ssqrxiscat_, IsTheScatterSumsOverThePureElementsAtEveryEvaluation) {
    for (int threads : {1, 3}) {
        auto run = started();
        test::ScopedCwd cwd(dir.path());
        Ssqrxiscat objective(*run, threads);
        const std::vector<double> ipure = run->ipure, isample = run->isample;
        for (const std::vector<double>& par : {std::vector<double>{0.70, 0.18}, std::vector<double>{0.60, 0.30}}) {
            Vertex v;
            v.par[0] = par[0];
            v.par[1] = par[1];
            ASSERT_EQ(objective(v), 0);
            double ssq = (1 - (par[0] + par[1] + 0.12)) * (1 - (par[0] + par[1] + 0.12));
            for (int q = 0; q < 2; ++q) {
                const double rc = run->rxi_calc[static_cast<size_t>(q)];
                EXPECT_EQ(rc, by_name(*run, q, par)) << threads << " threads, line " << q;
                const double r = run->rxi[static_cast<size_t>(q)];
                ssq = (rc - r) * (rc - r) + ssq;
                ssq = (1 - rc / r) * (1 - rc / r) + ssq;
            }
            EXPECT_NEAR(v.val, ssq, 1e-15);
        }
        EXPECT_EQ(run->ipure, ipure);
        EXPECT_EQ(run->isample, isample);
    }
}

// The store of the pure element's terms with a pure layer that prints at
// every integrand evaluation (a trace of Np, Z 93): every evaluation prints
// what one without the store prints and gives the same sums, while the
// store keeps no more of those prints than its bound per term and point.
TEST_F(Ssqrxiscat_, PureElementsStoreKeepsBoundedPrintsAndEveryEvaluationPrintsThemAll) {
    write(formfactor_path(93), test::flat_formfactor_file(93));
    auto run = started();
    test::ScopedCwd cwd(dir.path());
    const IntensityContext ctx = run->context();
    LineInputs li;
    li.sym = "Fe";
    li.line = "ka1";
    li.spectrum = run->spectra[0];
    li.pure = newpurelayer("Fe", run->ad->elemtab);
    li.pure.reeks[0].fractie = 0.99;
    li.pure.reeks.push_back(El{"Np", 0.01, 93});
    ELayerSet sample;
    comp2elem(run->csample, sample, run->ad->elemtab);
    const auto evaluate = [&](PureScatter* store, FirstRange& first, int threads, ScatterSums& sums) {
        return test::captured_stdout([&] {
            TopLayerLine terms(ctx, li, sample);
            const ScatterLine scatter(ctx, run->formfactors, li, getelayer(sample, 0), store);
            sums = sum_scatter_spectrum(terms, scatter, first, li.spectrum, threads);
        });
    };
    FirstRange plain_first;
    ScatterSums plain;
    const std::string expected = evaluate(nullptr, plain_first, 1, plain);
    const size_t bound = li.spectrum.size() * 3 * PureScatter::kKeptPrints;
    ASSERT_GT(expected.size(), 2 * bound);
    ASSERT_NE(expected.find("unknown elemen 93 nr elements was 2 \n"), std::string::npos);
    for (int threads : {1, 3}) {
        PureScatter store;
        FirstRange first;
        for (int evaluation = 0; evaluation < 3; ++evaluation) {
            ScatterSums sums;
            EXPECT_EQ(evaluate(&store, first, threads, sums), expected) << threads << " threads, " << evaluation;
            EXPECT_EQ(sums.sample, plain.sample) << threads << " threads, " << evaluation;
            EXPECT_EQ(sums.pure, plain.pure) << threads << " threads, " << evaluation;
        }
        size_t kept = 0;
        for (const PureScatter::Point& pt : store.points)
            for (const std::string& text : pt.printed) kept += text.size();
        EXPECT_LE(kept, bound) << threads;
    }
}

TEST_F(Ssqrxiscat_, RejectsAParameterOutsideZeroToOne) {
    auto run = started();
    Ssqrxiscat objective(*run, 1);
    Vertex v;
    v.par[0] = 0.5;
    v.par[1] = 1.2;
    EXPECT_EQ(objective(v), 1);
    EXPECT_EQ(v.val, kRejected);
}

TEST_F(Ssqrxiscat_, RxifitRunsBothFitsToTheEnd) {
    write("spectrum.dat", "3\n6.0 2.0\n12.396 2.5\n20.0 1.5\n");
    const auto r = test::run_process(test::program_path("programs/rxifit/rxifit"), dir.path());
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string banner =
        "================================================\n"
        "results with scattering taken into account\n"
        "================================================\n";
    const size_t at = r.out.find(banner);
    ASSERT_NE(at, std::string::npos) << r.out;
    const std::string first = r.out.substr(0, at), second = r.out.substr(at + banner.size());
    for (const std::string& part : {first, second}) {
        EXPECT_NE(part.find("Line  Fe ka1 RXI found "), std::string::npos) << part;
        EXPECT_NE(part.find("Line  Ni ka1 RXI found "), std::string::npos) << part;
        EXPECT_NE(part.find("Ssq is "), std::string::npos) << part;
    }
    EXPECT_EQ(second.find("Warning maximum # iterations reached"), std::string::npos);
    EXPECT_NE(test::read_file(dir / "data/converge.dat"), "");
}

}  // namespace
}  // namespace xrf
