// Which reader translates a prim: the schema tests of the walk, in their order.

#include "kesto_sdk/import/UsdReader.h"
#include "usd/schema/SchemaRegistry.h"

namespace zr::kesto_sdk::impl {

UsdReader::PrimReader UsdReader::primReaderFor(const usd::Prim& prim) {
    static const struct {
        usd::SchemaType type;
        PrimReader reader;
    } table[] = {
        {usd::SchemaType::Camera, &UsdReader::readCamera},
        {usd::SchemaType::Plane, &UsdReader::readPlane},
        {usd::SchemaType::Sphere, &UsdReader::readSphere},
        {usd::SchemaType::Cylinder, &UsdReader::readCylinder},
        {usd::SchemaType::Capsule, &UsdReader::readCapsule},
        {usd::SchemaType::Cube, &UsdReader::readCube},
        {usd::SchemaType::DomeLight, &UsdReader::readDomeLight},
        {usd::SchemaType::SphereLight, &UsdReader::readSphereLight},
        {usd::SchemaType::DiskLight, &UsdReader::readDiskLight},
        {usd::SchemaType::RectLight, &UsdReader::readRectLight},
        {usd::SchemaType::DistantLight, &UsdReader::readDistantLight},
        {usd::SchemaType::Mesh, &UsdReader::readMesh},
    };
    for (const auto& row : table)
        if (prim.isA(row.type)) return row.reader;
    return nullptr;
}

}  // namespace zr::kesto_sdk::impl
