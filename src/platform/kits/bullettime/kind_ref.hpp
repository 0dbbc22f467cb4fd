// A reference to a component by kind: the first component on the referenced object that is a `C`
// or derives from it (a collider of any shape, any preset, any component at all). In scene data
// {"ref": "Path/To/Object"} or null, as for any object reference.
#pragma once

#include "platform/runtime/component.hpp"

namespace sg {

template <class C>
class KindRef : public Handle<C> {
 public:
  using Handle<C>::Handle;
  KindRef(const Handle<C>& h) : Handle<C>(h) {}  // NOLINT: implicit, a handle is a reference
  /// The object referred to, even when it has no `C` (for the log line that says so).
  Handle<SceneObject> object;
};

template <class C>
struct FieldCodec<KindRef<C>> {
  static std::string type_name() { return "object reference"; }
  static std::optional<Resolver<KindRef<C>>> decode(const Value& v, DecodeContext& ctx,
                                                    std::string& expected) {
    bool is_null = false;
    auto path = detail::decode_ref(v, ctx, "", expected, is_null);
    if (is_null) return detail::constant(KindRef<C>());
    if (!path) return std::nullopt;
    return [p = *path](const BuildContext& b) {
      SceneObject* o = b.find ? b.find(p) : nullptr;
      KindRef<C> r(o ? o->get<C>() : nullptr);
      r.object = Handle<SceneObject>(o);
      return r;
    };
  }
  static Value encode(const KindRef<C>& h) {
    return FieldCodec<Handle<SceneObject>>::encode(h ? Handle<SceneObject>(&h->object()) : h.object);
  }
};

}  // namespace sg
