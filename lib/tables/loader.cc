/*
 * Reads every atomic table into ad from the data files, in a fixed order, with each reader given
 * an open stream and the table it fills. Each File is scoped to its step so the file closes once
 * its reader returns. The one exception is emutable.dat, whose stream may be kept in ad.
 */
#include "tables/loader.h"

#include "core/error.h"
#include "tables/edges.h"
#include "tables/elements.h"
#include "tables/files.h"
#include "tables/lines.h"
#include "tables/mass_absorption.h"

namespace xrf {

void readtables(AtomicData& ad, const Profile& profile) {
    {
        File f;
        // In calibration mode periotbl.dat is opened with open_input and a missing file is
        // reported here; otherwise openfile is used.
        if (profile.calib_loader) {
            f = open_input("periotbl.dat");
            if (!f) fatal("No file periotbl.dat \n");
        } else {
            f = openfile("periotbl.dat");
        }
        readperio(f.get(), ad.elemtab, profile);
    }
    {
        const File omkl = openfile("omkl.txt");
        const File zm45 = openfile("zm45.txt");
        const File zm23 = openfile("zm23.txt");
        readomega(omkl.get(), zm45.get(), zm23.get(), ad.omegatab, profile);
    }
    readedges(openfile("edges.dat").get(), ad.edges);
    readnkl(openfile("nkl123.dat").get(), ad.nkl);
    {
        const File kr = openfile("costerkr.dat");
        const File km = openfile("costerkm.dat");
        readcoster(kr.get(), km.get(), ad.cktab);
    }
    readapp8(openfile("appendix8.txt").get(), ad.jumptab, profile);
    readrelrates(ad.ratetab, profile);
    readkser(openfile("kser.dat").get(), ad.kwave, profile);
    readlser(openfile("lser.dat").get(), ad.lwave, profile);
    readmser(openfile("mser.dat").get(), ad.mwave, profile);
    File mu = openfile("emutable.dat");
    readmutable(mu.get(), ad.emutab, profile);
    // Drops any stream an earlier load left in ad, so a calibration load ends with none held.
    ad.emutable_stream.reset();
    // release hands the open stream over to the shared_ptr, so mu no longer closes it at scope
    // end; FileCloser closes it when the last holder lets go.
    if (!profile.calib_loader) ad.emutable_stream = std::shared_ptr<std::FILE>(mu.release(), FileCloser{});
}

}  // namespace xrf
