// Spectral materials: which measured sets are usable, the dielectric and conductor nodes and
// the spectrum, complex IOR and thin-film nodes that hold their data.

#include <memory>
#include <sstream>

#include "tests/kesto_sdk/import/UsdTestSupport.h"

namespace zr::kesto_sdk::test {
namespace {

/// "float[] <name> = [first, first + step, ...]" with `count` values.
std::string floats(const std::string& name, int count, double first = 0.1, double step = 0.01) {
    std::ostringstream text;
    text << "        float[] " << name << " = [";
    // The separator goes before every value but the first, and the stream keeps its default six
    // significant digits, so floats("x", 3) gives "[0.1, 0.11, 0.12]".
    for (int i = 0; i < count; ++i) text << (i ? ", " : "") << first + i * step;
    text << "]\n";
    return text.str();
}

// Start and end are written in metres, as the reader expects; tests pass a start of 0 for sets
// they expect the reader to leave unused.
std::string range(const std::string& set, double start, double end) {
    std::ostringstream text;
    text << "        float sg:" << set << "_start_wavelength = " << start << "\n"
         << "        float sg:" << set << "_end_wavelength = " << end << "\n";
    return text.str();
}

/// A spectrum set: its range and `count` values.
std::string spectrumSet(const std::string& set, int count, double start = 400e-9, double end = 700e-9) {
    // The default 400e-9 to 700e-9 m range comes back from the reader as 400 to 700 nm, which is
    // how the tests compare wavelengths.
    return range(set, start, end) + floats("sg:" + set + "_spectral_values", count);
}

/// A thin-film table of `rows` by `columns` with `count` values.
std::string tableSet(const std::string& set, int rows, int columns, int count) {
    // Rows times columns need not equal `count`, so a test can build a table whose size disagrees
    // with its values.
    return spectrumSet(set, count) + "        int sg:" + set + "_num_rows = " + std::to_string(rows) + "\n" +
           "        int sg:" + set + "_num_columns = " + std::to_string(columns) + "\n";
}

// Each test opens one stage whose shaders sit under /Mat, then reads several materials from it
// through one reader; `surface` carries the preview surface's settings into every read, so tests
// set its fields before calling material().
class UsdMeasuredMaterials : public UsdImportTest {
protected:
    void TearDown() override {
        // Resetting `surface` and the reader here, before the base class's own tear-down, means no
        // test's settings or reader outlive it.
        surface = impl::UsdImporter::SpectralSurface();
        reader.reset();
        UsdImportTest::TearDown();
    }

    /// Reads shaders from `shaders`: name and the attribute lines of a preview surface.
    void open(const std::vector<std::pair<std::string, std::string>>& shaders) {
        // Every shader gets the preview-surface id, so any difference between shaders comes only
        // from the extra attribute lines.
        std::string body = "def Material \"Mat\" {\n";
        for (const auto& [name, lines] : shaders)
            body += "    def Shader \"" + name + "\" {\n        uniform token info:id = \"UsdPreviewSurface\"\n" +
                    lines + "    }\n";
        stage_ = stageOf(body + "}\n");
        // A failed assertion here returns from open() only, not from the test that called it.
        ASSERT_TRUE(stage_);
        // The reader's stage member is never set; material() hands it prims taken from stage_
        // instead.
        reader = std::make_unique<impl::UsdImporter>(String("none.usda"), scene, result, nullptr, false);
    }
    /// The material the shader "/Mat/<shader>" gives as `type`, named `name`, labelled "Glass".
    Node material(const char* type, const std::string& shader, const char* name = "m") {
        // `name` is the base for every helper node the reader adds (name + "_spectrum", "_ior",
        // "_tf", "_tf_ior"), and "Glass" is the label those helpers' display names are built from.
        return reader->readSpectralMaterial(String(type), primOf(stage_, ("/Mat/" + shader).c_str()), String(name),
                                            String("Glass"), surface);
    }
    /// The (wavelength, value) pairs of a buffer input.
    static std::vector<std::pair<double, double>> points(const Node& node, const char* input) {
        // Each element is a Vec2d of (wavelength in nm, value); a wrong type is only reported, and
        // the loop still reads two doubles per element.
        const BufRef view = member(node, input).asBuffer(false);
        std::vector<std::pair<double, double>> out;
        EXPECT_EQ(view.type, DataType::Vec2d);
        for (uint64_t i = 0; i < view.count; ++i) {
            const double* pair = static_cast<const double*>(view.element(i));
            out.emplace_back(pair[0], pair[1]);
        }
        return out;
    }

    // The fields the tests set here are the dispersion flag, Abbe number, diffuse colour,
    // roughness and roughness link.
    impl::UsdImporter::SpectralSurface surface;
    std::unique_ptr<impl::UsdImporter> reader;

private:
    std::shared_ptr<usd::Stage> stage_;
};

TEST_F(UsdMeasuredMaterials, ADielectricWithASpectrumTransmitsIt) {
    // A "us" set of 40 values from 380 to 780 nm, with no N/K or thin-film tables, so only a
    // spectrum node should appear.
    open({{"S", "        float sg:ior = 1.6\n" + spectrumSet("us", 40, 380e-9, 780e-9)}});
    surface.dispersion = true;
    surface.abbe = 40.0f;
    const Node glass = material("dielectric", "S");
    ASSERT_TRUE(glass);
    EXPECT_EQ(glass.type(), "dielectric");
    EXPECT_EQ(glass.displayName(), "Glass");
    EXPECT_TRUE(member(glass, "dispersion").asBool());
    EXPECT_EQ(member(glass, "abbe").asReal(), 40.0);
    // The attribute is a float, so the stored IOR is 1.6f widened, not the double 1.6.
    EXPECT_EQ(member(glass, "ior").asReal(), double(1.6f));
    const Node spectrum = scene.findNode("m_spectrum");
    ASSERT_TRUE(spectrum);
    EXPECT_EQ(spectrum.type(), "spectrum");
    EXPECT_EQ(spectrum.displayName(), "Glass Spectrum");
    const auto samples = points(spectrum, "points");
    ASSERT_EQ(samples.size(), 40u);
    EXPECT_NEAR(samples.front().first, 380.0, 1e-4);
    EXPECT_NEAR(samples.back().first, 780.0, 1e-4);
    // The end wavelength is included here: 40 samples over 380 to 780 nm are spaced (780 - 380) /
    // (40 - 1), about 10.256 nm.
    EXPECT_NEAR(samples[1].first - samples[0].first, 400.0 / 39.0, 1e-4);
    EXPECT_EQ(samples.front().second, double(0.1f));
    // The last value 0.1 + 39 * 0.01 = 0.49 went through a float[] attribute, so it is compared
    // after rounding to float.
    EXPECT_EQ(samples.back().second, double(float(0.1 + 39 * 0.01)));
    EXPECT_EQ(feederOf(glass, "transmittance").impl(), spectrum.impl());
    EXPECT_EQ(feederOutputOf(glass, "transmittance"), "outColor");
    EXPECT_FALSE(scene.findNode("m_ior"));
    EXPECT_FALSE(scene.findNode("m_tf"));
    EXPECT_FALSE(member(glass, "ior").connected());
}

TEST_F(UsdMeasuredMaterials, TheKindIsReadIgnoringCaseAndSpaces) {
    open({{"S", ""}});
    // The kind is trimmed and matched without case; a kind that is neither conductor nor
    // dielectric, such as "plastic", yields no node and leaves no node under its name.
    const Node metal = material("  CONDUCTOR ", "S", "metal");
    ASSERT_TRUE(metal);
    EXPECT_EQ(metal.type(), "conductor");
    EXPECT_EQ(material(" Dielectric", "S", "glass").type(), "dielectric");
    EXPECT_FALSE(material("plastic", "S", "plastic"));
    EXPECT_FALSE(scene.findNode("plastic"));
}

TEST_F(UsdMeasuredMaterials, WithoutUsableDataTheMaterialsKeepTheirPlainValues) {
    // ShortUs has too few "us" values (4 of the 5 needed); NoRange has "us" values without a range
    // and "rcs" with a start of 0; KOnly has "acs" values but only an "rcs" range without values.
    open({{"None", ""},
          {"ShortUs", spectrumSet("us", 4)},
          {"NoRange", floats("sg:us_spectral_values", 10) + range("rcs", 0, 700e-9) + floats("sg:rcs_spectral_values", 8) +
                          spectrumSet("acs", 8)},
          {"KOnly", spectrumSet("acs", 8) + range("rcs", 400e-9, 700e-9)}});
    // Abbe comes from the surface settings even when no spectral data are usable, as the loop
    // checks.
    surface.abbe = 30.0f;
    for (const char* shader : {"None", "ShortUs", "NoRange", "KOnly"}) {
        SCOPED_TRACE(shader);
        // Each shader and kind gets its own node name, so helper nodes from one read cannot be
        // taken for another's.
        const std::string glassName = std::string(shader) + "Glass", metalName = std::string(shader) + "Metal";
        const Node glass = material("dielectric", shader, glassName.c_str());
        ASSERT_TRUE(glass);
        // 1.5 is the IOR a dielectric keeps when the shader supplies none.
        EXPECT_EQ(member(glass, "ior").asReal(), 1.5);
        EXPECT_EQ(member(glass, "abbe").asReal(), 30.0);
        EXPECT_FALSE(member(glass, "dispersion").asBool());
        EXPECT_FALSE(member(glass, "transmittance").connected());
        EXPECT_FALSE(member(glass, "thinFilm").asNode());
        const Node metal = material("conductor", shader, metalName.c_str());
        ASSERT_TRUE(metal);
        EXPECT_FALSE(member(metal, "reflectance").connected());
    }
    EXPECT_EQ(count("spectrum"), 0u);
    EXPECT_EQ(count("complexIor"), 0u);
    EXPECT_EQ(count("thinFilm"), 0u);
    // Only ShortUs gives an error; the other shaders fail silently.
    EXPECT_TRUE(logged(log, LogType::Error, "USD: us spectral values array must have at least 5 elements."));
}

TEST_F(UsdMeasuredMaterials, APlainConductorFollowsTheSurfacesColourAndRoughness) {
    open({{"S", ""}});
    // The texture's roughness link with source "g" should come out as a connection from its "outG"
    // output.
    const Node texture = scene.createNode("fileTexture", "rough", "");
    surface.diffuseColor = math::Rgba{0.5, 0.25, 0.125, 1.0};
    surface.roughness = 0.2f;
    surface.roughnessLink.node = texture;
    surface.roughnessLink.sourceName = "g";
    const Node metal = material("conductor", "S");
    ASSERT_TRUE(metal);
    const math::Rgba reflectance = member(metal, "reflectance").asRgba();
    EXPECT_EQ(reflectance.r, 0.5);
    EXPECT_EQ(reflectance.g, 0.25);
    EXPECT_EQ(reflectance.b, 0.125);
    EXPECT_FALSE(member(metal, "reflectance").connected());
    // Roughness is scaled by 100, so 0.2f becomes about 20.
    EXPECT_EQ(member(metal, "roughness").asReal(), 100.0 * double(0.2f));
    EXPECT_EQ(feederOf(metal, "roughness").impl(), texture.impl());
    EXPECT_EQ(feederOutputOf(metal, "roughness"), "outG");
}

TEST_F(UsdMeasuredMaterials, AConductorPrefersItsSpectrumToNk) {
    // With "us", "rcs" and "acs" all present, the spectrum is used and no complex IOR node is
    // made.
    open({{"S", spectrumSet("us", 6) + spectrumSet("rcs", 6) + spectrumSet("acs", 6)}});
    surface.roughness = 0.3f;
    const Node metal = material("conductor", "S");
    ASSERT_TRUE(metal);
    const Node spectrum = scene.findNode("m_spectrum");
    ASSERT_TRUE(spectrum);
    EXPECT_EQ(points(spectrum, "points").size(), 6u);
    EXPECT_EQ(feederOf(metal, "reflectance").impl(), spectrum.impl());
    EXPECT_EQ(feederOutputOf(metal, "reflectance"), "outColor");
    EXPECT_EQ(member(metal, "roughness").asReal(), 100.0 * double(0.3f));
    // No roughness link is set in this test, so the value stays plain.
    EXPECT_FALSE(member(metal, "roughness").connected());
    EXPECT_FALSE(scene.findNode("m_ior"));
}

/// The N/K text the complex IOR node should hold for its own iorN and iorK buffers.
std::string nkText(const char* firstLine, const std::vector<std::pair<double, double>>& n,
                   const std::vector<std::pair<double, double>>& k) {
    // The expected text is the first line, a dashed rule, then an N block and a K block of
    // tab-separated wavelength and value lines, ending with a blank line.
    std::string text = std::string(firstLine) + "\n# ----------------\n";
    for (const auto* list : {&n, &k}) {
        // A blank line separates the K block from the N block.
        if (list == &k) text += "\n";
        // Both blocks carry the same "w\tn" header.
        text += "w\tn\n";
        for (const auto& [w, v] : *list)
            text += std::string(String::format(w).buf()) + "\t" + std::string(String::format(v).buf()) + "\n";
    }
    return text + "\n";
}

TEST_F(UsdMeasuredMaterials, NkDataMakeAComplexIor) {
    // "rcs" spans the default 400 to 700 nm, but "acs" spans 500 to 1000 nm, and it is the "acs"
    // range the samples follow.
    const std::string nk = "        float sg:ior = 1.7\n" + spectrumSet("rcs", 5) + spectrumSet("acs", 5, 500e-9, 1000e-9);
    open({{"S", nk}});
    // The dielectric takes the complex IOR's average into "ior"; the conductor takes its colour
    // into "reflectance"; each writes a different note line into the data text.
    const struct {
        const char* type;
        const char* name;
        const char* input;
        const char* output;
        const char* firstLine;
    } rows[] = {
        {"dielectric", "glass", "ior", "outAverage", "# This data will have no effect, as N/K data are directly embedded."},
        {"conductor", "metal", "reflectance", "outColor", "# This data will have no effect, as N/K data are embedded."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        const Node made = material(row.type, "S", row.name);
        ASSERT_TRUE(made);
        const Node ior = scene.findNode(String(row.name) + "_ior");
        ASSERT_TRUE(ior);
        EXPECT_EQ(ior.type(), "complexIor");
        EXPECT_EQ(ior.displayName(), "Glass (N/K)");
        EXPECT_EQ(member(ior, "type").asString(), "data");
        EXPECT_EQ(feederOf(made, row.input).impl(), ior.impl());
        EXPECT_EQ(feederOutputOf(made, row.input), row.output);
        const auto n = points(ior, "iorN"), k = points(ior, "iorK");
        ASSERT_EQ(n.size(), 5u);
        ASSERT_EQ(k.size(), 5u);
        // Both are spread over the K range, its end never reached; N and K are scaled by the
        // wavelength and 1e-9 / 4 pi.
        EXPECT_NEAR(n[0].first, 500.0, 1e-4);
        // Five samples starting at 500 nm with a step of (1000 - 500) / 5 = 100 give 500, 600,
        // 700, 800, 900, unlike the "us" spectrum, whose end is included.
        EXPECT_NEAR(n[4].first, 900.0, 1e-4);
        EXPECT_NEAR(k[1].first, 600.0, 1e-4);
        EXPECT_NEAR(n[0].second, double(0.1f) * n[0].first * 7.957747154594768e-11, 1e-18);
        // k[4] comes from the fifth "acs" value, 0.1 + 4 * 0.01 = 0.14, read as a float.
        EXPECT_NEAR(k[4].second, double(0.14f) * k[4].first * 7.957747154594768e-11, 1e-18);
        EXPECT_EQ(std::string(member(ior, "data").asString().buf()), nkText(row.firstLine, n, k));
    }
    // Though its IOR is connected to the N/K node, the dielectric still holds the shader's own
    // 1.7f as its plain value.
    EXPECT_EQ(member(scene.findNode("glass"), "ior").asReal(), double(1.7f));
    EXPECT_EQ(count("spectrum"), 0u);
}

TEST_F(UsdMeasuredMaterials, AThinFilmNeedsAllThreeTables) {
    // Each table's rows times columns matches its count: 3 x 4 = 12, 2 x 3 = 6 and 5 x 1 = 5.
    const std::string erc = tableSet("erc", 3, 4, 12), irc = tableSet("irc", 2, 3, 6), tc = tableSet("tc", 5, 1, 5);
    // NoTc lacks the "tc" table, IrcWithoutRows declares 0 rows, and ErcWithoutStart has an "erc"
    // start of 0; each of these alone should keep the film from being made.
    open({{"All", "        float sg:ior = 1.4\n" + erc + irc + tc},
          {"NoTc", erc + irc},
          {"IrcWithoutRows", erc + tableSet("irc", 0, 3, 6) + tc},
          {"ErcWithoutStart", range("erc", 0, 700e-9) + floats("sg:erc_spectral_values", 12) +
                                  "        int sg:erc_num_rows = 3\n        int sg:erc_num_columns = 4\n" + irc + tc},
          {"WithNk", erc + irc + tc + spectrumSet("rcs", 5) + spectrumSet("acs", 5)}});
    for (const char* shader : {"NoTc", "IrcWithoutRows", "ErcWithoutStart"}) {
        SCOPED_TRACE(shader);
        const Node glass = material("dielectric", shader, shader);
        ASSERT_TRUE(glass);
        EXPECT_FALSE(member(glass, "thinFilm").asNode());
        EXPECT_FALSE(scene.findNode(String(shader) + "_tf"));
        EXPECT_FALSE(scene.findNode(String(shader) + "_tf_ior"));
    }
    EXPECT_EQ(count("thinFilm"), 0u);

    const Node glass = material("dielectric", "All");
    ASSERT_TRUE(glass);
    const Node film = scene.findNode("m_tf"), filmIor = scene.findNode("m_tf_ior");
    ASSERT_TRUE(film && filmIor);
    EXPECT_EQ(film.type(), "thinFilm");
    EXPECT_EQ(film.displayName(), "Glass");
    EXPECT_EQ(filmIor.type(), "complexIor");
    EXPECT_EQ(filmIor.displayName(), "Glass (ERC/IRC/TC)");
    EXPECT_EQ(member(glass, "thinFilm").asNode().impl(), film.impl());
    EXPECT_EQ(member(glass, "ior").asReal(), double(1.4f));
    EXPECT_FALSE(member(glass, "ior").connected());
    // The film holds the same plain IOR as the glass, 1.4f, besides its connection to the table
    // node.
    EXPECT_EQ(member(film, "ior").asReal(), double(1.4f));
    EXPECT_EQ(feederOf(film, "ior").impl(), filmIor.impl());
    EXPECT_EQ(feederOutputOf(film, "ior"), "outAverage");
    EXPECT_EQ(member(filmIor, "type").asString(), "data");
    EXPECT_EQ(member(filmIor, "data").asString(),
              "This data will have no effect, as ERC/IRC/TC data are directly embedded.");
    EXPECT_EQ(member(filmIor, "ercCols").asUInt(), 4u);
    EXPECT_EQ(member(filmIor, "ircCols").asUInt(), 3u);
    EXPECT_EQ(member(filmIor, "tcCols").asUInt(), 1u);
    const auto ercData = points(filmIor, "ercData");
    ASSERT_EQ(ercData.size(), 12u);
    // A row's samples share its wavelength; the rows run from the first to the last.
    EXPECT_NEAR(ercData[0].first, 400.0, 1e-4);
    EXPECT_EQ(ercData[3].first, ercData[0].first);
    // Three "erc" rows spread from 400 to 700 nm with their end included are 150 nm apart, at 400,
    // 550 and 700; with 4 columns, indices 0 to 3 share 400 and 4 to 7 share 550.
    EXPECT_NEAR(ercData[4].first, 550.0, 1e-4);
    EXPECT_NEAR(ercData[11].first, 700.0, 1e-4);
    // Index 5 holds 0.1 + 5 * 0.01 = 0.15 as a float.
    EXPECT_EQ(ercData[5].second, double(float(0.1 + 5 * 0.01)));
    EXPECT_EQ(points(filmIor, "ircData").size(), 6u);
    EXPECT_EQ(points(filmIor, "tcData").size(), 5u);

    // With N/K data as well, the film's own value does not undo the N/K connection.
    const Node both = material("dielectric", "WithNk", "both");
    ASSERT_TRUE(both);
    EXPECT_EQ(feederOf(both, "ior").impl(), scene.findNode("both_ior").impl());
    EXPECT_EQ(member(both, "thinFilm").asNode().impl(), scene.findNode("both_tf").impl());
}

TEST_F(UsdMeasuredMaterials, ATableOfTheWrongSizeIsReportedAndDropsTheFilmOnly) {
    // Only "erc" is wrong, 3 x 4 against 11 values, while "irc" and "tc" match; the "us" set has
    // exactly the minimum of 5 values.
    open({{"S", spectrumSet("us", 5) + tableSet("erc", 3, 4, 11) + tableSet("irc", 3, 4, 12) + tableSet("tc", 3, 4, 12)}});
    const Node glass = material("dielectric", "S");
    ASSERT_TRUE(glass);
    EXPECT_TRUE(logged(log, LogType::Error, "USD: erc num_rows (3) x num_columns (4) != num spectral values (11)"));
    EXPECT_FALSE(logged(log, LogType::Error, "USD: irc num_rows"));
    EXPECT_FALSE(scene.findNode("m_tf"));
    EXPECT_FALSE(scene.findNode("m_tf_ior"));
    EXPECT_FALSE(member(glass, "thinFilm").asNode());
    // The bad table drops only the film; the spectrum from the valid "us" set is still made.
    EXPECT_TRUE(scene.findNode("m_spectrum"));
    // A conductor judges the tables too, though it holds no film (the new line keeps the same
    // message from counting as a repeat).
    log.clear();
    logNewLine();
    // The conductor is read from the same shader, so the same "erc" check runs and logs again.
    ASSERT_TRUE(material("conductor", "S", "metal"));
    EXPECT_TRUE(logged(log, LogType::Error, "USD: erc num_rows (3) x num_columns (4) != num spectral values (11)"));
}

TEST_F(UsdMeasuredMaterials, AttributesAreFoundUnderTheirInputsNameToo) {
    // Written both ways, the plain name wins.
    open({{"S", "        float inputs:sg:us_end_wavelength = 800e-9\n" + floats("inputs:sg:us_spectral_values", 7) +
                    "        float inputs:sg:ior = 1.8\n        float sg:us_start_wavelength = 400e-9\n" +
                    "        float inputs:sg:us_start_wavelength = 100e-9\n"}});
    const Node glass = material("dielectric", "S");
    ASSERT_TRUE(glass);
    EXPECT_EQ(member(glass, "ior").asReal(), double(1.8f));
    const Node spectrum = scene.findNode("m_spectrum");
    ASSERT_TRUE(spectrum);
    const auto samples = points(spectrum, "points");
    ASSERT_EQ(samples.size(), 7u);
    // The plain 400e-9 start wins over the 100e-9 one, so the seven samples run from 400 to the
    // 800 nm end found under "inputs:".
    EXPECT_NEAR(samples.front().first, 400.0, 1e-4);
    EXPECT_NEAR(samples.back().first, 800.0, 1e-4);
}

}  // namespace
}  // namespace zr::kesto_sdk::test
