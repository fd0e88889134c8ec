// Which reader translates a prim: the schema tests of the walk, in their order.

#include "kesto_sdk/import/UsdImporter.h"
#include "usd/schema/SchemaRegistry.h"

namespace zr::kesto_sdk::impl {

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

}  // namespace zr::kesto_sdk::impl
