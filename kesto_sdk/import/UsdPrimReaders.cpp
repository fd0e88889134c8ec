// Which reader translates a prim: the schema tests of the walk, in their order; and the answers
// of those tests for a type name, kept for the read (a stage has few types and many prims).

#include "kesto_sdk/import/UsdImporter.h"
#include "usd/schema/SchemaRegistry.h"

namespace zr::kesto_sdk::impl {

// Rows are tested in order and the first schema the prim is returns its reader; nullptr means no
// reader handles the prim.
UsdImporter::PrimReader UsdImporter::primReaderFor(const usd::Prim& prim) {
    static const struct {
        usd::SchemaType type;
        PrimReader reader;
    } table[] = {
        {usd::SchemaType::Camera, &UsdImporter::readCamera},
        {usd::SchemaType::Plane, &UsdImporter::readPlane},
        {usd::SchemaType::Sphere, &UsdImporter::readSphere},
        {usd::SchemaType::Cylinder, &UsdImporter::readCylinder},
        {usd::SchemaType::Capsule, &UsdImporter::readCapsule},
        {usd::SchemaType::Cube, &UsdImporter::readCube},
        {usd::SchemaType::DomeLight, &UsdImporter::readDomeLight},
        {usd::SchemaType::SphereLight, &UsdImporter::readSphereLight},
        {usd::SchemaType::DiskLight, &UsdImporter::readDiskLight},
        {usd::SchemaType::RectLight, &UsdImporter::readRectLight},
        {usd::SchemaType::DistantLight, &UsdImporter::readDistantLight},
        {usd::SchemaType::Mesh, &UsdImporter::readMesh},
    };
    for (const auto& row : table)
        if (prim.isA(row.type)) return row.reader;
    return nullptr;
}

// Answers are cached by type name and searched linearly, so only the first prim of each type runs
// the schema tests and primReaderFor.
UsdImporter::PrimSchema UsdImporter::primSchemaOf(const usd::Prim& prim) {
    const String typeName = prim.typeName();
    for (const auto& [name, known] : primSchemas_)
        if (name == typeName) return known;
    static const struct {
        usd::SchemaType type;
        PrimSchema::Is is;
    } kinds[] = {
        {usd::SchemaType::Material, PrimSchema::Material},
        {usd::SchemaType::Shader, PrimSchema::Shader},
        {usd::SchemaType::GeomSubset, PrimSchema::GeomSubset},
        {usd::SchemaType::Xformable, PrimSchema::Xformable},
        {usd::SchemaType::PointInstancer, PrimSchema::PointInstancer},
        {usd::SchemaType::Xform, PrimSchema::Xform},
        {usd::SchemaType::Cone, PrimSchema::Cone},
        {usd::SchemaType::CylinderLight, PrimSchema::CylinderLight},
    };
    PrimSchema schema;
    for (const auto& kind : kinds)
        if (prim.isA(kind.type)) schema.is |= kind.is;
    schema.reader = primReaderFor(prim);
    primSchemas_.emplace_back(typeName, schema);
    return schema;
}

}  // namespace zr::kesto_sdk::impl
