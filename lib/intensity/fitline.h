// The fit family's intensity of one analyte line in the top layer of an
// element sample, the inner loop of the fit objectives: over the points c of
// the line's own spectrum copy, in order,
//
//   P = primint(line, c, layer 0) * I_c
//   S = enhsum(sym, name, lambda_c, set, 0, P, line, c)
//   I = (P + S) + I
//
// (primary.h, secondary.h). Everything that does not depend on the layer's
// fractions and thickness is resolved once, at the first call: the lookups
// by name, the line's constants, the jump factors at every point, the
// absorption of every layer element at every point (from the MuLineTable)
// and at the line energies, and the enhancing lines that pass the tests
// independent of the composition. Each call then computes only what the
// composition changes: mu of the layer at the line energies and at each
// point, the primary factors and the depth integrals of the secondary terms.
// The results are those of primint and enhsum at the same calls, operation
// for operation; the faults of their lookups are raised at the first call.
//
// The fit family's profile makes an analyte that the layer lacks fatal (at
// the first call); with a profile that goes on instead, its fraction counts
// as 0 and the message of findelem prints once, at the first call.
//
// The layer's elements (their atomic numbers, in order) are part of what is
// resolved: a call on a layer with other elements resolves anew. Otherwise a
// call allocates nothing. The context and the tables must outlive the
// object.
#pragma once

#include <vector>

#include "intensity/context.h"
#include "intensity/kernels.h"
#include "intensity/primary.h"
#include "intensity/secondary.h"
#include "sample/layers.h"

namespace xrf {

class FitLineTerms {
public:
    FitLineTerms(const IntensityContext& ctx, const LineTables& tabs, int line);

    // I of the line in layer 0 of set.
    double sum(const ELayerSet& set);

    int line() const { return line_; }

private:
    struct Point {
        double lambda0 = 0.0;
        double intensity = 0.0;
        bool excited = false;   // lambda0 not beyond the edge of the line's shell: primint computes
        bool enhanced = false;  // excited and the line's wavelength longer than lambda0: enhsum computes
        double J = 0.0;         // jump factor of the analyte at 12.397 / lambda0
        double tau = 0.0;       // mu of the analyte element at 12.396 / lambda0
        double JA0 = 0.0;       // jump factor of the analyte at 12.396 / lambda0
    };
    struct Candidate : EnhancingLine {
        bool ready = false;  // the constants below are set
        int index = 0;             // of its element in the layer
        double EB = 0.0, JAB = 0.0, tauAB = 0.0, omegaB = 0.0, gB = 0.0;
    };
    struct CandidatePoint {
        bool active = false;  // enhanced point and lambda0 below the candidate's edge
        double JB = 0.0;
        double tauB0 = 0.0;
    };

    bool same_elements(const ELayer& layer) const;
    void reset();
    void resolve(const ELayer& layer);
    void resolve_point(int c, const ELayer& layer);
    void resolve_enhancers(const ELayer& layer);
    void resolve_candidate(Candidate& cand, const ELayer& layer);
    double layer_sum(const std::vector<double>& mu, size_t offset, const ELayer& layer) const;
    double secondary(int c, double muA, double mu0, double P, double t, const ELayer& layer);

    const IntensityContext& ctx_;
    const LineTables& tabs_;
    int line_;

    bool resolved_ = false;
    std::vector<int> zs_;  // the layer's elements when resolved
    size_t nel_ = 0;
    int Z_ = 0;
    int index_ = 0;  // of the analyte in the layer
    int hole_ = 0;
    int shellidx_ = 0;
    double lambda_i_ = 0.0;
    double Ei_ = 0.0;
    double lambda_edge_ = 0.0;
    kernel::Geometry gm_{};

    bool yields_done_ = false;
    double omega_ = 0.0, g_ = 0.0;
    bool mui_done_ = false;
    std::vector<double> mu_i_;  // per element, at the line energy

    std::vector<Point> points_;
    std::vector<double> cells_;  // [point][element]: mu at the incident energy

    bool enhancers_done_ = false;
    std::vector<Candidate> cands_;
    std::vector<double> mu_b_;          // [candidate][element]: mu at the enhancing line's energy
    std::vector<CandidatePoint> cpts_;  // [point][candidate]
    std::vector<double> muB_;           // per candidate: mu of the layer at its energy, this call
};

}  // namespace xrf
