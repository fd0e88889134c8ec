// Spectral materials of the USD import: dielectrics and conductors whose preview surface
// carries measured spectra, with the nodes that hold them.

#include <cstdint>

#include "core/platform/Log.h"
#include "core/values/StringIO.h"
#include "kesto_sdk/import/UsdImporter.h"
#include "kesto_sdk/import/UsdValues.h"
#include "kesto_sdk/scene/HandleInputs.h"
#include "usd/Text.h"

namespace zr::kesto_sdk::impl {

namespace {

// The measured data of a spectral surface, as authored.
struct SpectralData {
    // This value is kept when no sg:ior is authored. It is what the dielectric's ior inputs and
    // the N/K conversion receive.
    float ior = 1.5251f;

    // One spectrum over a wavelength range: "us" (transmittance or reflectance), "rcs" (N) and
    // "acs" (K).
    struct Range {
        float start = 0.0f, end = 0.0f;
        usd::Array<float> values;
        // A range needs both wavelengths positive and at least one value. Unauthored attributes
        // read as 0 or empty, so an absent set is unusable.
        bool usable() const { return start > 0.0f && end > 0.0f && !values.empty(); }
    };
    Range us, rcs, acs;

    // A thin-film coefficient table: "erc", "irc" or "tc".
    struct Table {
        explicit Table(const char* setName) : name(setName) {}
        // The name points at the literal given to the constructor. It serves both as the attribute
        // prefix after "sg:" and in the size error.
        const char* name;
        Range range;
        int32_t rows = 0, columns = 0;
        // A table also needs positive row and column counts, and unauthored counts read as 0.
        bool usable() const { return range.usable() && rows > 0 && columns > 0; }
    };
    Table erc{"erc"}, irc{"irc"}, tc{"tc"};
};

// The shader's custom attribute `name` (a "sg:" name), in its plain or "inputs:" form.
template <class T>
T spectralValue(const usd::Prim& shader, const String& name, usd::Time time, T fallback) {
    return customShaderValue(shader, usd::view(name), time, fallback);
}

// Reads <prefix>_start_wavelength, <prefix>_end_wavelength and <prefix>_spectral_values; for the
// prefix sg:us the first is sg:us_start_wavelength.
SpectralData::Range readRange(const usd::Prim& shader, const String& prefix, usd::Time time) {
    SpectralData::Range range;
    range.start = spectralValue(shader, prefix + "_start_wavelength", time, 0.0f);
    range.end = spectralValue(shader, prefix + "_end_wavelength", time, 0.0f);
    range.values = spectralValue(shader, prefix + "_spectral_values", time, usd::Array<float>());
    return range;
}

void readTable(const usd::Prim& shader, usd::Time time, SpectralData::Table& table) {
    // For erc the prefix is sg:erc, which gives sg:erc_num_rows and sg:erc_num_columns.
    const String prefix = String("sg:") + table.name;
    table.range = readRange(shader, prefix, time);
    table.rows = spectralValue(shader, prefix + "_num_rows", time, int32_t(0));
    table.columns = spectralValue(shader, prefix + "_num_columns", time, int32_t(0));
}

SpectralData readSpectralData(const usd::Prim& shader, usd::Time time) {
    SpectralData data;
    // Every set is read whatever the material kind; readSpectralMaterial decides which ones it
    // uses.
    data.ior = spectralValue(shader, "sg:ior", time, data.ior);
    data.us = readRange(shader, "sg:us", time);
    data.rcs = readRange(shader, "sg:rcs", time);
    data.acs = readRange(shader, "sg:acs", time);
    // The loop goes through pointers so each table is filled in place.
    for (SpectralData::Table* table : {&data.erc, &data.irc, &data.tc}) readTable(shader, time, *table);
    return data;
}

// A usable table whose size is not its rows by its columns is reported and dropped.
bool tableSizeMatches(const SpectralData::Table& table) {
    const uint64_t count = table.range.values.size();
    // The product is formed in 64 bits so it cannot overflow. A table of 3 rows by 4 columns needs
    // exactly 12 values.
    if (uint64_t(table.rows) * uint64_t(table.columns) == count) return true;
    logError("USD: %s num_rows (%d) x num_columns (%d) != num spectral values (%d)", table.name, int(table.rows),
             int(table.columns), int(count));
    return false;
}

// The samples of a table; empty (false) when it is unusable.
bool tableSamples(const SpectralData::Table& table, SpectralSamples& samples) {
    // usable() is checked first, so an absent table is dropped without a message. Only a table
    // that is present but has the wrong size logs an error.
    if (!table.usable() || !tableSizeMatches(table)) return false;
    // The conversion's own result decides, so a table can still be dropped after passing both
    // checks.
    return readSpectralTable(uint64_t(table.rows), uint64_t(table.columns), table.range.start, table.range.end,
                             table.range.values, samples);
}

// The reference text of embedded N and K samples, after the line `firstLine`.
String nkText(const char* firstLine, const SpectralSamples& n, const SpectralSamples& k) {
    StringIO io;
    // The layout is firstLine, a line of dashes, then the N block and the K block. Each block is
    // headed by w and n separated by a tab, with a blank line between the blocks and one at the
    // end.
    appendLine(io, firstLine);
    appendLine(io, "# ----------------");
    for (const SpectralSamples* list : {&n, &k}) {
        if (list == &k) appendLine(io, String());
        appendLine(io, "w\tn");
        for (const auto& [wavelength, value] : *list)
            appendLine(io, String::format(wavelength) + "\t" + String::format(value));
    }
    appendLine(io, String());
    return io.str();
}

// Makes `input` take the colour of `source`: its current value, and the connection.
void takeColorOf(Input input, const Node& source) {
    const Output color = outputNamed(source, "outColor");
    // Nothing is changed when the input or the source's outColor is missing.
    if (!input || !color) return;
    // The current colour is copied in as the value before connecting, so the input's value matches
    // what the link feeds.
    input = color.asRgba();
    input |= color;
}

}  // namespace

Node UsdImporter::readSpectralMaterial(const String& type, const usd::Prim& shader, const String& nodeName,
                                     const String& label, const SpectralSurface& surface) {
    // The kind is compared as the preview surface reads it, also when a caller passes it raw.
    const String kind = type.trim().toLower(true);
    // " Conductor " becomes conductor. Any other kind returns an empty node, and nothing is read
    // or made.
    const bool dielectric = kind == "dielectric";
    if (!dielectric && kind != "conductor") return Node(nullptr);

    // Every set is judged, and converted, before any node is made.
    const SpectralData data = readSpectralData(shader, timeCode);
    SpectralSamples usPoints, nPoints, kPoints;
    // Each set counts only when it is usable and its conversion succeeds.
    const bool usValid = data.us.usable() && readSpectralValues(data.us.start, data.us.end, data.us.values, usPoints);
    // N/K needs both rcs and acs to be usable. The acs wavelength range is passed for both,
    // together with the ior.
    const bool nkValid = data.rcs.usable() && data.acs.usable() &&
                         readSpectralNk(data.acs.start, data.acs.end, data.ior, data.rcs.values, data.acs.values,
                                        nPoints, kPoints);
    SpectralSamples ercPoints, ircPoints, tcPoints;
    const bool ercValid = tableSamples(data.erc, ercPoints);
    const bool ircValid = tableSamples(data.irc, ircPoints);
    const bool tcValid = tableSamples(data.tc, tcPoints);
    // Thin film is set up only when all three tables are valid, so one bad table drops the whole
    // film.
    const bool thinFilmValid = ercValid && ircValid && tcValid;

    // The node type is the normalised kind, dielectric or conductor. Without this node nothing
    // more is made.
    Node material = findOrCreateNode(nullptr, kind, nodeName, label);
    if (!material) return Node(nullptr);

    // Extra nodes are made only through these lambdas and only for valid sets, so an absent set
    // leaves no empty spectrum or N/K node behind.
    auto spectrumNode = [&]() {
        Node spectrum = findOrCreateNode(nullptr, "spectrum", nodeName + "_spectrum", label + " Spectrum");
        inputNamed(spectrum, "points") = spectralBuffer(usPoints);
        // nodePrep runs after the points are set.
        spectrum.nodePrep();
        return spectrum;
    };
    auto nkNode = [&]() {
        return findOrCreateNode(nullptr, "complexIor", nodeName + "_ior", label + " (N/K)");
    };
    auto fillNk = [&](Node ior, const char* firstLine) {
        inputNamed(ior, "type") = "data";
        inputNamed(ior, "iorN") = spectralBuffer(nPoints);
        inputNamed(ior, "iorK") = spectralBuffer(kPoints);
        inputNamed(ior, "data") = nkText(firstLine, nPoints, kPoints);
    };

    // Dispersion and abbe are set on every dielectric. The ior is set only when some spectral set
    // is valid, and each branch sets the same data.ior.
    if (dielectric) {
        inputNamed(material, "dispersion") = surface.dispersion;
        inputNamed(material, "abbe") = double(surface.abbe);
        if (usValid) {
            const Node spectrum = spectrumNode();
            inputNamed(material, "ior") = double(data.ior);
            takeColorOf(inputNamed(material, "transmittance"), spectrum);
        }
        if (nkValid) {
            Node ior = nkNode();
            Input materialIor = inputNamed(material, "ior");
            materialIor = double(data.ior);
            // The ior keeps data.ior as its value and is also connected to the N/K node's average.
            materialIor |= outputNamed(ior, "outAverage");
            fillNk(ior, "# This data will have no effect, as N/K data are directly embedded.");
        }
        if (thinFilmValid) {
            // The film and its complex ior are named with the suffixes _tf and _tf_ior. The film's
            // ior is linked to that node's average, as the material's ior is for N/K.
            Node film = findOrCreateNode(nullptr, "thinFilm", nodeName + "_tf", label);
            Node filmIor = findOrCreateNode(nullptr, "complexIor", nodeName + "_tf_ior", label + " (ERC/IRC/TC)");
            inputNamed(material, "ior") = double(data.ior);
            inputNamed(material, "thinFilm") = film;
            Input filmIorInput = inputNamed(film, "ior");
            filmIorInput = double(data.ior);
            filmIorInput |= outputNamed(filmIor, "outAverage");
            inputNamed(filmIor, "type") = "data";
            inputNamed(filmIor, "data") = "This data will have no effect, as ERC/IRC/TC data are directly embedded.";
            // The column count of each table goes alongside its sample buffer, widened to unsigned
            // 64 bits.
            inputNamed(filmIor, "ercCols") = uint64_t(data.erc.columns);
            inputNamed(filmIor, "ircCols") = uint64_t(data.irc.columns);
            inputNamed(filmIor, "tcCols") = uint64_t(data.tc.columns);
            inputNamed(filmIor, "ercData") = spectralBuffer(ercPoints);
            inputNamed(filmIor, "ircData") = spectralBuffer(ircPoints);
            inputNamed(filmIor, "tcData") = spectralBuffer(tcPoints);
        }
        return material;
    }

    // A conductor starts from the preview surface's diffuse colour and its link. A valid spectrum
    // or N/K set then overwrites that value and connects through takeColorOf.
    Input reflectance = inputNamed(material, "reflectance");
    reflectance = surface.diffuseColor;
    reflectance |= channelOutput(surface.diffuseColorLink, "outColor");
    Input roughness = inputNamed(material, "roughness");
    // Roughness is scaled by 100, so 0.25 becomes 25, and its link is taken from outAverage.
    roughness = 100.0 * double(surface.roughness);
    roughness |= channelOutput(surface.roughnessLink, "outAverage");
    // A valid us spectrum wins over N/K, which is used only without it. The dielectric, by
    // contrast, applies both.
    if (usValid) {
        takeColorOf(reflectance, spectrumNode());
    } else if (nkValid) {
        Node ior = nkNode();
        takeColorOf(reflectance, ior);
        fillNk(ior, "# This data will have no effect, as N/K data are embedded.");
    }
    return material;
}

}  // namespace zr::kesto_sdk::impl
