// The frames of graph vertices and their variant.
#include "bindings/velkor/parsers/graph/graph-bindings.hpp"
#include "velkor/parsers/graph/frames.hpp"

namespace bp = boost::python;

namespace velkor {
namespace python {

// After the three classes come the conversions for FrameVariant, which gets no Python class of its
// own. A frame passed from Python is wrapped into a temporary variant; a variant going to Python
// arrives as a BodyFrame, SensorFrame or OpFrame.
void exposeGraphFrames() {
  using namespace velkor::graph;
  bp::class_<BodyFrame>("BodyFrame", "Represents a body frame in the model graph, including its inertia.",
                        bp::init<>(bp::arg("self"), "Default constructor."))
      .def(bp::init<Inertia>((bp::arg("self"), bp::arg("inertia")), "Constructor initializing with a specific inertia."))
      .VELKOR_GRAPH_REFERENCE(BodyFrame, inertia, "Spatial inertia of the body, expressed at its center of mass (CoM).")
      .VELKOR_GRAPH_VALUE(BodyFrame, f_type, "Type of the frame (e.g., velkor.FrameType.BODY).");
  bp::class_<SensorFrame>("SensorFrame", "Represents a sensor frame in the model graph.",
                          bp::init<>(bp::arg("self"), "Default constructor."))
      .VELKOR_GRAPH_VALUE(SensorFrame, f_type, "Type of the frame (should be velkor.FrameType.SENSOR).");
  bp::class_<OpFrame>("OpFrame", "Represents an operational (task) frame in the model graph.",
                      bp::init<>(bp::arg("self"), "Default constructor."))
      .VELKOR_GRAPH_VALUE(OpFrame, f_type, "Type of the frame (should be velkor.FrameType.OP_FRAME).");
  // Visits the held alternative and copies it, so editing the result leaves the variant unchanged.
  // The copy relies on the classes registered above.
  bp::to_python_converter<FrameVariant, graph_members::VariantToPython<FrameVariant>>();
  // Each kind needs its own line: without it, a call that takes a FrameVariant rejects that frame
  // class.
  bp::implicitly_convertible<BodyFrame, FrameVariant>();
  bp::implicitly_convertible<SensorFrame, FrameVariant>();
  bp::implicitly_convertible<OpFrame, FrameVariant>();
}

}  // namespace python
}  // namespace velkor
