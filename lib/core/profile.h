// The behaviours that differ by program, gathered in one table. Each field is
// named for the decision it makes; the code asks the profile, never "which
// program am I". Differences consulted in hot loops are decided once, outside
// the loop.
#pragma once

namespace xrf {

enum class Family { Fit, Intensity };

// Symbol to atomic number: a slot of the two-character index (fit family) or
// a linear search of whole symbols (intensity family).
enum class SymbolLookup { Index2, Linear };

enum class LineList { LinesDat, DeflinesDat, None };

enum class SampleLayout {
    FitCounted,     // fit-family layout with fix flags, counts nfree
    FitUncounted,   // the same layout, nfree untouched
    Intlayer,       // no fix flags
    StandardBlock,  // one-layer standard blocks of the calibration programs
};

enum class Converter { Comp2elem, Convcomp };

// An element that findelem does not find in a layer.
enum class MissingElement {
    Fatal,       // "Element %s not in layer \n", exit status 1
    Silent200,   // returns 200, prints nothing
    Message200,  // prints the message, returns 200; elemfrac(200) is 0.0
};

// How e^x E1(x) is evaluated.
enum class Expe1Form { Rational, Series, IntlayerLong };

enum class ComptonForm { Thomson, KleinNishina };

// The variant of the element-sample reader readelayers.
enum class ElayersReader { Listing, Silent, EchoBack };

struct Profile {
    const char* name;
    Family family;
    int linebuf;                // text line buffer of the readers, terminator included
    SymbolLookup symbol_lookup;
    LineList line_list;
    int line_capacity;          // capacity of the line table and of the per-line mu table
    int setlabel_capacity;      // storage of the settings label, terminator not counted
    SampleLayout sample_layout;
    Converter converter;
    MissingElement missing_element;
    const char* at_message;     // compound-list entry that is not an "AT" entry
    int complist_line;          // characters per compound-list line
    Expe1Form expe1;
    bool pilabda_trace;         // "in pilabda energy is %g\n" at every call
    bool calib_loader;          // own periotbl.dat message; emutable.dat closed after loading
    ComptonForm compton;
    double scatter_range_start; // start of the forward scatter ranges
    ElayersReader elayers_reader;
    bool secfluor_zero_weight;  // secfluorwl and secform2 give 0 at once for a zero primary weight
};

inline constexpr const char* kAtMessageFit = "In ./data/complist.dat only AT entries for now\n";
inline constexpr const char* kAtMessageInt = "In complist.dat only AT entries for now\n";

// clang-format off
//                                      name          family             buf   lookup                 line list               cap lbl layout                        converter              missing element               AT message     complist expe1                   trace  calib  compton                    range   readelayers              zero-weight
inline constexpr Profile kRxifit     { "rxifit",     Family::Fit,       300,  SymbolLookup::Index2,  LineList::LinesDat,    100, 23, SampleLayout::FitCounted,     Converter::Comp2elem, MissingElement::Fatal,      kAtMessageFit, 299, Expe1Form::Rational,     false, false, ComptonForm::Thomson,      1e-10, ElayersReader::Listing,  false };
inline constexpr Profile kAlphaconc  { "alphaconc",  Family::Fit,       300,  SymbolLookup::Index2,  LineList::LinesDat,     30, 23, SampleLayout::FitCounted,     Converter::Comp2elem, MissingElement::Fatal,      kAtMessageFit, 299, Expe1Form::Rational,     false, false, ComptonForm::Thomson,      1e-10, ElayersReader::Listing,  false };
inline constexpr Profile kAlphathick { "alphathick", Family::Fit,       300,  SymbolLookup::Index2,  LineList::LinesDat,     30, 23, SampleLayout::FitCounted,     Converter::Comp2elem, MissingElement::Fatal,      kAtMessageFit, 299, Expe1Form::Rational,     false, false, ComptonForm::Thomson,      1e-10, ElayersReader::Listing,  false };
inline constexpr Profile kAlphafit   { "alphafit",   Family::Fit,       300,  SymbolLookup::Index2,  LineList::LinesDat,     30, 23, SampleLayout::FitCounted,     Converter::Comp2elem, MissingElement::Fatal,      kAtMessageFit, 299, Expe1Form::Rational,     false, false, ComptonForm::Thomson,      1e-10, ElayersReader::Listing,  false };
inline constexpr Profile kMassabs    { "massabs",    Family::Fit,       300,  SymbolLookup::Index2,  LineList::None,          0, 23, SampleLayout::FitCounted,     Converter::Comp2elem, MissingElement::Fatal,      kAtMessageFit, 299, Expe1Form::Rational,     false, false, ComptonForm::Thomson,      1e-10, ElayersReader::Listing,  false };
inline constexpr Profile kIntscat    { "intscat",    Family::Intensity, 1000, SymbolLookup::Linear,  LineList::DeflinesDat, 100,  3, SampleLayout::FitUncounted,   Converter::Convcomp,  MissingElement::Fatal,      kAtMessageInt, 999, Expe1Form::Series,       false, false, ComptonForm::KleinNishina, 0.0,   ElayersReader::Silent,   false };
inline constexpr Profile kIntsplit   { "intsplit",   Family::Intensity, 1000, SymbolLookup::Linear,  LineList::DeflinesDat, 100,  3, SampleLayout::FitUncounted,   Converter::Convcomp,  MissingElement::Fatal,      kAtMessageInt, 999, Expe1Form::Series,       false, false, ComptonForm::KleinNishina, 0.0,   ElayersReader::Listing,  false };
inline constexpr Profile kIntlayer   { "intlayer",   Family::Intensity, 1000, SymbolLookup::Linear,  LineList::DeflinesDat, 100,  3, SampleLayout::Intlayer,       Converter::Comp2elem, MissingElement::Silent200,  kAtMessageInt, 999, Expe1Form::IntlayerLong, false, false, ComptonForm::KleinNishina, 0.0,   ElayersReader::EchoBack, true  };
inline constexpr Profile kCalslope   { "calslope",   Family::Intensity, 1000, SymbolLookup::Linear,  LineList::DeflinesDat, 100,  3, SampleLayout::StandardBlock,  Converter::Convcomp,  MissingElement::Message200, kAtMessageInt, 999, Expe1Form::Series,       true,  true,  ComptonForm::KleinNishina, 0.0,   ElayersReader::Listing,  false };
inline constexpr Profile kCaltrace   { "caltrace",   Family::Intensity, 1000, SymbolLookup::Linear,  LineList::DeflinesDat, 100,  3, SampleLayout::StandardBlock,  Converter::Convcomp,  MissingElement::Message200, kAtMessageInt, 999, Expe1Form::Series,       true,  true,  ComptonForm::KleinNishina, 0.0,   ElayersReader::Listing,  false };
// clang-format on

}  // namespace xrf
