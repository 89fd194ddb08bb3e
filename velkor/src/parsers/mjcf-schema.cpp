// The MJCF schema of MuJoCo 2.2 (every element, its attributes and how often it may appear), read once from
// the table below, and the check of a document's elements against it.
#include "mjcf-schema.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "xml-depth.hpp"

namespace velkor {
namespace mjcf {
namespace details {

// One node of the schema tree. Nodes are filled in while the table is read and handed out const
// from then on, linked by plain pointers that own nothing; the schema itself holds the memory.
struct MjcfSchemaElement {
  // The tag name, which is unique among the children of one parent only: <joint> stands under
  // <worldbody>, <default>, <composite>, <equality> and <fixed> as five separate nodes, each with
  // its own attributes.
  std::string name;
  /// '!' exactly once (the root), '?' at most once in its parent, '*' any number of times, 'R' any number
  /// of times and holding what its parent holds (a body in a body, a default class in a default class).
  char repeat = '*';
  // The attribute names the element accepts. Which values an attribute may take is not kept here;
  // the keyword map of the check holds that by attribute name.
  std::set<std::string> attributes;
  // Children by tag name. For an 'R' element this stays empty, since the table lists nothing below
  // one; look-ups have to go through mjcfChildSchema, which turns to the parent instead.
  std::map<std::string, const MjcfSchemaElement*> children;
  // Null for the root alone. An 'R' element depends on it, as its permitted children are found
  // through this pointer.
  const MjcfSchemaElement* parent = nullptr;
};

namespace {

/// One line per element, indented by two spaces per level: name, repeat, attributes; a line starting with
/// "+" carries on the attributes of the line above.
const char* const kSchema =
    "mujoco ! model\n"
    "  compiler * autolimits boundmass boundinertia settotalmass balanceinertia strippath coordinate\n"
    "  + angle fitaabb eulerseq meshdir texturedir discardvisual convexhull usethread fusestatic\n"
    "  + inertiafromgeom inertiagrouprange exactmeshinertia\n"
    "    lengthrange ? mode useexisting uselimit accel maxforce timeconst timestep inttotal inteval\n"
    "    + tolrange\n"
    "  option * timestep apirate impratio tolerance noslip_tolerance mpr_tolerance gravity wind magnetic\n"
    "  + density viscosity o_margin o_solref o_solimp integrator collision cone jacobian solver\n"
    "  + iterations noslip_iterations mpr_iterations\n"
    "    flag ? constraint equality frictionloss limit contact passive gravity clampctrl warmstart\n"
    "    + filterparent actuation refsafe sensor override energy fwdinv sensornoise multiccd\n"
    "  size * njmax nconmax nstack nuserdata nkey nuser_body nuser_jnt nuser_geom nuser_site nuser_cam\n"
    "  + nuser_tendon nuser_actuator nuser_sensor\n"
    "  visual *\n"
    "    global ? fovy ipd azimuth elevation linewidth glow offwidth offheight\n"
    "    quality ? shadowsize offsamples numslices numstacks numquads\n"
    "    headlight ? ambient diffuse specular active\n"
    "    map ? stiffness stiffnessrot force torque alpha fogstart fogend znear zfar haze shadowclip\n"
    "    + shadowscale actuatortendon\n"
    "    scale ? forcewidth contactwidth contactheight connect com camera light selectpoint jointlength\n"
    "    + jointwidth actuatorlength actuatorwidth framelength framewidth constraint slidercrank\n"
    "    rgba ? fog haze force inertia joint actuator actuatornegative actuatorpositive com camera light\n"
    "    + selectpoint connect contactpoint contactforce contactfriction contacttorque contactgap\n"
    "    + rangefinder constraint slidercrank crankbroken\n"
    "  statistic * meaninertia meanmass meansize extent center\n"
    "  default * class\n"
    "    default R class\n"
    "    mesh ? scale\n"
    "    material ? texture emission specular shininess reflectance rgba texrepeat texuniform\n"
    "    joint ? type group pos axis springdamper limited solreflimit solimplimit solreffriction\n"
    "    + solimpfriction stiffness range margin ref springref armature damping frictionloss user\n"
    "    geom ? type pos quat contype conaffinity condim group priority size material friction mass\n"
    "    + density shellinertia solmix solref solimp margin gap fromto axisangle xyaxes zaxis euler\n"
    "    + hfield mesh fitscale rgba fluidshape fluidcoef user\n"
    "    site ? type group pos quat material size fromto axisangle xyaxes zaxis euler rgba user\n"
    "    camera ? fovy ipd pos quat axisangle xyaxes zaxis euler mode user\n"
    "    light ? pos dir directional castshadow active attenuation cutoff exponent ambient diffuse\n"
    "    + specular mode\n"
    "    pair ? condim friction solref solimp gap margin\n"
    "    equality ? active solref solimp\n"
    "    tendon ? group limited range solreflimit solimplimit solreffriction solimpfriction frictionloss\n"
    "    + springlength width material margin stiffness damping rgba user\n"
    "    general ? ctrllimited forcelimited actlimited ctrlrange forcerange actrange gear cranklength\n"
    "    + user group dyntype gaintype biastype dynprm gainprm biasprm\n"
    "    motor ? ctrllimited forcelimited ctrlrange forcerange gear cranklength user group\n"
    "    position ? ctrllimited forcelimited ctrlrange forcerange gear cranklength user group kp\n"
    "    velocity ? ctrllimited forcelimited ctrlrange forcerange gear cranklength user group kv\n"
    "    intvelocity ? ctrllimited forcelimited ctrlrange forcerange actrange gear cranklength user group\n"
    "    + kp\n"
    "    damper ? forcelimited ctrlrange forcerange gear cranklength user group kv\n"
    "    cylinder ? ctrllimited forcelimited ctrlrange forcerange gear cranklength user group timeconst\n"
    "    + area diameter bias\n"
    "    muscle ? ctrllimited forcelimited ctrlrange forcerange gear cranklength user group timeconst\n"
    "    + range force scale lmin lmax vmax fpmax fvmax\n"
    "    adhesion ? forcelimited ctrlrange forcerange gain user group\n"
    "  custom *\n"
    "    numeric * name size data\n"
    "    text * name data\n"
    "    tuple * name\n"
    "      element * objtype objname prm\n"
    "  asset *\n"
    "    texture * name type file gridsize gridlayout fileright fileleft fileup filedown filefront\n"
    "    + fileback builtin rgb1 rgb2 mark markrgb random width height hflip vflip\n"
    "    hfield * name file nrow ncol size\n"
    "    mesh * name class file vertex normal texcoord face refpos refquat scale smoothnormal\n"
    "    skin * name file material rgba inflate vertex texcoord face group\n"
    "      bone * body bindpos bindquat vertid vertweight\n"
    "    material * name class texture texrepeat texuniform emission specular shininess reflectance rgba\n"
    "  worldbody *\n"
    "    inertial ? pos quat mass diaginertia axisangle xyaxes zaxis euler fullinertia\n"
    "    joint * name class type group pos axis springdamper limited solreflimit solimplimit\n"
    "    + solreffriction solimpfriction stiffness range margin ref springref armature damping\n"
    "    + frictionloss user\n"
    "    freejoint * name group\n"
    "    geom * name class type contype conaffinity condim group priority size material friction mass\n"
    "    + density shellinertia solmix solref solimp margin gap fromto pos quat axisangle xyaxes zaxis\n"
    "    + euler hfield mesh fitscale rgba fluidshape fluidcoef user\n"
    "    site * name class type group pos quat material size fromto axisangle xyaxes zaxis euler rgba\n"
    "    + user\n"
    "    camera * name class fovy ipd pos quat axisangle xyaxes zaxis euler mode target user\n"
    "    light * name class directional castshadow active pos dir attenuation cutoff exponent ambient\n"
    "    + diffuse specular mode target\n"
    "    composite * prefix type count spacing offset flatinertia solrefsmooth solimpsmooth\n"
    "      joint * kind group stiffness damping armature solreffix solimpfix limited range margin\n"
    "      + solreflimit solimplimit frictionloss solreffriction solimpfriction\n"
    "      tendon * kind group stiffness damping solreffix solimpfix limited range margin solreflimit\n"
    "      + solimplimit frictionloss solreffriction solimpfriction material rgba width\n"
    "      skin ? texcoord material group rgba inflate subgrid\n"
    "      geom ? type contype conaffinity condim group priority size material rgba friction mass density\n"
    "      + solmix solref solimp margin gap\n"
    "      site ? group size material rgba\n"
    "      pin * coord\n"
    "    body R name childclass pos quat mocap axisangle xyaxes zaxis euler user\n"
    "  contact *\n"
    "    pair * name class geom1 geom2 condim friction solref solimp gap margin\n"
    "    exclude * name body1 body2\n"
    "  equality *\n"
    "    connect * name class body1 body2 anchor active solref solimp\n"
    "    weld * name class body1 body2 relpose anchor active solref solimp torquescale\n"
    "    joint * name class joint1 joint2 polycoef active solref solimp\n"
    "    tendon * name class tendon1 tendon2 polycoef active solref solimp\n"
    "    distance * name class geom1 geom2 distance active solref solimp\n"
    "  tendon *\n"
    "    spatial * name class group limited range solreflimit solimplimit solreffriction solimpfriction\n"
    "    + frictionloss springlength width material margin stiffness damping rgba user\n"
    "      site * site\n"
    "      geom * geom sidesite\n"
    "      pulley * divisor\n"
    "    fixed * name class group limited range solreflimit solimplimit solreffriction solimpfriction\n"
    "    + frictionloss springlength margin stiffness damping user\n"
    "      joint * joint coef\n"
    "  actuator *\n"
    "    general * name class group ctrllimited forcelimited actlimited ctrlrange forcerange actrange\n"
    "    + lengthrange gear cranklength user joint jointinparent tendon slidersite cranksite site refsite\n"
    "    + body dyntype gaintype biastype dynprm gainprm biasprm\n"
    "    motor * name class group ctrllimited forcelimited ctrlrange forcerange lengthrange gear\n"
    "    + cranklength user joint jointinparent tendon slidersite cranksite site refsite\n"
    "    position * name class group ctrllimited forcelimited ctrlrange forcerange lengthrange gear\n"
    "    + cranklength user joint jointinparent tendon slidersite cranksite site refsite kp\n"
    "    velocity * name class group ctrllimited forcelimited ctrlrange forcerange lengthrange gear\n"
    "    + cranklength user joint jointinparent tendon slidersite cranksite site refsite kv\n"
    "    intvelocity * name class group ctrllimited forcelimited ctrlrange forcerange actrange\n"
    "    + lengthrange gear cranklength user joint jointinparent tendon slidersite cranksite site refsite\n"
    "    + kp\n"
    "    damper * name class group forcelimited ctrlrange forcerange lengthrange gear cranklength user\n"
    "    + joint jointinparent tendon slidersite cranksite site refsite kv\n"
    "    cylinder * name class group ctrllimited forcelimited ctrlrange forcerange lengthrange gear\n"
    "    + cranklength user joint jointinparent tendon slidersite cranksite site refsite timeconst area\n"
    "    + diameter bias\n"
    "    muscle * name class group ctrllimited forcelimited ctrlrange forcerange lengthrange gear\n"
    "    + cranklength user joint jointinparent tendon slidersite cranksite timeconst range force scale\n"
    "    + lmin lmax vmax fpmax fvmax\n"
    "    adhesion * name class group forcelimited ctrlrange forcerange user body gain\n"
    "  sensor *\n"
    "    touch * name site cutoff noise user\n"
    "    accelerometer * name site cutoff noise user\n"
    "    velocimeter * name site cutoff noise user\n"
    "    gyro * name site cutoff noise user\n"
    "    force * name site cutoff noise user\n"
    "    torque * name site cutoff noise user\n"
    "    magnetometer * name site cutoff noise user\n"
    "    rangefinder * name site cutoff noise user\n"
    "    jointpos * name joint cutoff noise user\n"
    "    jointvel * name joint cutoff noise user\n"
    "    tendonpos * name tendon cutoff noise user\n"
    "    tendonvel * name tendon cutoff noise user\n"
    "    actuatorpos * name actuator cutoff noise user\n"
    "    actuatorvel * name actuator cutoff noise user\n"
    "    actuatorfrc * name actuator cutoff noise user\n"
    "    ballquat * name joint cutoff noise user\n"
    "    ballangvel * name joint cutoff noise user\n"
    "    jointlimitpos * name joint cutoff noise user\n"
    "    jointlimitvel * name joint cutoff noise user\n"
    "    jointlimitfrc * name joint cutoff noise user\n"
    "    tendonlimitpos * name tendon cutoff noise user\n"
    "    tendonlimitvel * name tendon cutoff noise user\n"
    "    tendonlimitfrc * name tendon cutoff noise user\n"
    "    framepos * name objtype objname reftype refname cutoff noise user\n"
    "    framequat * name objtype objname reftype refname cutoff noise user\n"
    "    framexaxis * name objtype objname reftype refname cutoff noise user\n"
    "    frameyaxis * name objtype objname reftype refname cutoff noise user\n"
    "    framezaxis * name objtype objname reftype refname cutoff noise user\n"
    "    framelinvel * name objtype objname reftype refname cutoff noise user\n"
    "    frameangvel * name objtype objname reftype refname cutoff noise user\n"
    "    framelinacc * name objtype objname cutoff noise user\n"
    "    frameangacc * name objtype objname cutoff noise user\n"
    "    subtreecom * name body cutoff noise user\n"
    "    subtreelinvel * name body cutoff noise user\n"
    "    subtreeangmom * name body cutoff noise user\n"
    "    clock * name cutoff noise user\n"
    "    user * name objtype objname datatype needstage dim cutoff noise user\n"
    "  keyframe *\n"
    "    key * name time qpos qvel act mpos mquat ctrl\n";

/// The elements of the table, read once.
struct Schema {
  // Owns the nodes. Each is allocated on its own, so the pointers kept in `children`, `parent` and
  // `open` stay valid when this vector grows.
  std::vector<std::unique_ptr<MjcfSchemaElement>> elements;
  // Points into `elements`; set by the one table line that has no indent.
  MjcfSchemaElement* root = nullptr;

  // Builds the tree in a single pass over the table, keeping the chain of ancestors of the current
  // line in `open`. The table must be well formed, as nothing here checks it: no blank lines, two
  // spaces per level, and a line at most one level deeper than the element before it.
  Schema() {
    std::istringstream lines(kSchema);
    std::string line;
    // Entry i is the latest element read at level i, so the last entry is the element read most
    // recently, which is also the one a "+" line continues.
    std::vector<MjcfSchemaElement*> open;  // by level
    while (std::getline(lines, line)) {
      // A blank line would give npos here, and the substr below would then throw
      // std::out_of_range.
      const std::size_t indent = line.find_first_not_of(' ');
      std::istringstream words(line.substr(indent));
      std::string word;
      words >> word;
      // A continuation changes neither `open` nor the level, so its own indent is free and several
      // "+" lines may follow one another. No element can be named "+" for the same reason.
      if (word == "+") {
        while (words >> word) open.back()->attributes.insert(word);
        continue;
      }
      // The node is allocated before it is linked, and the raw pointer taken next is what the rest
      // of the tree refers to.
      elements.emplace_back(new MjcfSchemaElement());
      MjcfSchemaElement* element = elements.back().get();
      element->name = word;
      words >> word;
      // The repeat mark is a required second word: if it were left out of a table line, the first
      // attribute would be taken for it and its initial stored as the mark.
      element->repeat = word[0];
      while (words >> word) element->attributes.insert(word);
      // Two spaces make a level: "mujoco" has indent 0 and level 0, "compiler" indent 2 and level
      // 1, "lengthrange" indent 4 and level 2.
      const std::size_t level = indent / 2;
      // Cuts the chain back to the ancestors of this line, so that back() is its parent. After
      // "lengthrange" the chain is mujoco, compiler, lengthrange; "option" at level 1 shortens it
      // to mujoco, which becomes its parent. A line that skipped a level would instead pad the
      // chain with null and dereference it below.
      open.resize(level);
      if (level == 0) root = element;
      else element->parent = open.back(), open.back()->children[element->name] = element;
      // Has to come after the linking above, which still needs the parent at back().
      open.push_back(element);
    }
  }
};

// The table is parsed on the first call, and the language guarantees that concurrent first calls
// build it once. References and pointers into the schema therefore stay good until the program
// ends, and comparing elements by address is meaningful.
const Schema& schema() {
  static const Schema instance;
  return instance;
}

/// Walks the elements of one file through the schema, refusing the first one it lacks.
struct SchemaCheck : parsers::XmlElementVisitor {
  // A reference, not a copy: the text must outlive the check, and the offsets passed to open() are
  // positions in it.
  const std::string& text;
  // The start of each message, up to the bracket that fail() opens for the line number.
  std::string prefix;
  // Null for a main document. For an included file, the schema of the element whose children the
  // file's elements are to be, which stands in for the file's own root.
  const MjcfSchemaElement* within;
  /// Per open element: its schema (null where nothing is checked: past the first root, inside an <include>)
  /// and how often each child has appeared.
  struct Open {
    // Null is inherited: an element opened below a null entry gets null as well, so a whole
    // subtree goes unchecked.
    const MjcfSchemaElement* schema;
    // Counts by tag name for this one open element, so two <option> elements may each hold a
    // <flag>, while a second <flag> in the same <option> is refused.
    std::map<std::string, int> seen;
  };
  // Mirrors the nesting of the document from the outermost open element to the innermost. It is
  // empty before the first root and again after a root closes, which is how open() recognises a
  // root.
  std::vector<Open> stack;
  bool rootSeen = false;
  // The caller's vector, which is appended to: one line number per element opened, in document
  // order.
  std::vector<std::size_t>& lines;
  /// The last element's position and line: the elements come in order, so each line is counted once.
  std::size_t lastAt = 0, lastLine = 1;

  // The references to `text` and `lines` are kept for the life of the object, while `source` and
  // `path` are copied into the prefix.
  SchemaCheck(const std::string& text, const std::string& source, const std::string& path,
              const MjcfSchemaElement* within, std::vector<std::size_t>& lines)
      : text(text), prefix("MJCF " + source + ": " + path), within(within), lines(lines) {}

  // Throws std::invalid_argument with a message such as "MJCF <source>: <path>(12): schema
  // violation: ...". The line is worked out from the offset at this point, so the callers need
  // only pass on the position they were given.
  [[noreturn]] void fail(std::size_t at, const std::string& what) const {
    throw std::invalid_argument(prefix + "(" + std::to_string(parsers::xmlLineOf(text, at)) +
                                "): schema violation: " + what);
  }

  // Starts the new element with no children seen. The stack may reallocate, so a reference to one
  // of its entries must not be used after this call.
  void push(const MjcfSchemaElement* element) { stack.push_back(Open{element, {}}); }

  // Every path that returns pushes exactly one entry, null where nothing is checked, because
  // close() pops one without asking what it was. An element is looked up, counted and has its
  // attributes checked before it is pushed.
  void open(const std::string& name, const parsers::XmlAttributes& attributes, std::size_t at) override {
    lastLine += static_cast<std::size_t>(std::count(text.begin() + lastAt, text.begin() + at, '\n'));
    lastAt = at;
    // Recorded before any check and for unchecked elements too, so that entry i of what this check
    // appends belongs to the i-th element of the text, with no gaps.
    lines.push_back(lastLine);
    if (stack.empty()) {
      // The document's first root is read; anything after it is not (as MuJoCo reads it).
      const bool first = !rootSeen;
      // Set before the early returns below, so that a later root is recognised whatever the first
      // one was.
      rootSeen = true;
      // The later root gets a null entry, which leaves its whole subtree unchecked but keeps the
      // stack in step with close().
      if (!first) return push(nullptr);
      if (within) return push(within);  // an included file: its root's name and attributes are not read
      if (name != "mujoco") fail(at, "the root element is <" + name + ">, not <mujoco>");
      // The root does not pass through the child look-up further down, so its attributes are
      // checked here; `model` is the one the table gives it.
      checkAttributes(*schema().root, attributes, at);
      return push(schema().root);
    }
    // A reference into the stack, valid only until the push that ends this function.
    Open& parent = stack.back();
    // An <include> is accepted under any element, though the table does not list it. It is neither
    // counted nor are its attributes checked here.
    if (!parent.schema || name == "include") return push(nullptr);
    // Parts of a body outside <worldbody>: the reader tells where they belong.
    static const std::set<std::string> body_parts{"body", "geom", "joint", "freejoint", "inertial", "site"};
    // Only directly under <mujoco>, where the table has none of these names and the look-up below
    // would report them as unrecognized. Their subtrees go unchecked as well. Other parts of a
    // body, such as <light> or <camera>, are not in the set and are refused there.
    if (parent.schema == schema().root && body_parts.count(name)) return push(nullptr);
    // The look-up goes through mjcfChildSchema and not through `children`, so that what stands in
    // a nested <body> or <default> is found too.
    const MjcfSchemaElement* element = mjcfChildSchema(*parent.schema, name);
    if (!element) fail(at, "unrecognized element <" + name + "> in <" + parent.schema->name + ">");
    // The count starts at 0 for a name not met before, so the first <inertial> of a body makes it
    // 1 and passes, and a second makes it 2 and fails. Elements marked '*' or 'R' are counted as
    // well, but without a limit.
    if (++parent.seen[name] > 1 && element->repeat == '?')
      fail(at, "element <" + name + "> may appear only once in <" + parent.schema->name + ">");
    // `parent` is not used from here on, which leaves the push free to move the stack.
    checkAttributes(*element, attributes, at);
    push(element);
  }

  // Undoes the one push of the matching open(), and with it drops that element's child counts.
  void close() override {
    if (!stack.empty()) stack.pop_back();
  }

  // Checks the name of each attribute against the element first and its value second, stopping at
  // the first failure. Values are looked at only for attributes in the keyword map; a number or a
  // name of the wrong form passes here.
  void checkAttributes(const MjcfSchemaElement& element, const parsers::XmlAttributes& attributes,
                       std::size_t at) const {
    for (const auto& attribute : attributes) {
      // The set is that of this very element: `kp` passes on <position> and is refused on <motor>.
      if (!element.attributes.count(attribute.first))
        fail(at, "unrecognized attribute '" + attribute.first + "' in element <" + element.name + ">");
      // The map is keyed by attribute name alone, so one entry serves every element that has the
      // attribute. The value must match a keyword exactly: "True" or "true " is refused. The
      // message tells the two kinds of attribute apart by the size of the set, so a set with other
      // words would need its own wording.
      const auto keywords = kKeywords.find(attribute.first);
      // (The headlight's "active" is a number.)
      if (keywords != kKeywords.end() && element.name != "headlight" && !keywords->second.count(attribute.second))
        fail(at, "attribute '" + attribute.first + "' of element <" + element.name + "> is '" + attribute.second +
                     "', not " + (keywords->second.size() == 2 ? "true or false" : "true, false or auto"));
    }
  }

  /// The attributes that take a keyword wherever they stand, with the keywords MuJoCo 2.2 knows for them.
  static const std::map<std::string, std::set<std::string>> kKeywords;
};

// These must be defined before kKeywords, which copies them: dynamic initialization within one
// source file runs in the order of definition.
const std::set<std::string> kBoolean{"false", "true"}, kTriState{"false", "true", "auto"};
// An attribute added here is held to its keywords on each element that has it, the headlight
// excepted, so its name must not stand for a number or free text elsewhere in the table.
const std::map<std::string, std::set<std::string>> SchemaCheck::kKeywords{
    {"active", kBoolean},         {"autolimits", kBoolean},     {"balanceinertia", kBoolean},
    {"castshadow", kBoolean},     {"convexhull", kBoolean},     {"directional", kBoolean},
    {"discardvisual", kBoolean},  {"exactmeshinertia", kBoolean}, {"fitaabb", kBoolean},
    {"fusestatic", kBoolean},     {"hflip", kBoolean},          {"mocap", kBoolean},
    {"shellinertia", kBoolean},   {"smoothnormal", kBoolean},   {"strippath", kBoolean},
    {"texuniform", kBoolean},     {"useexisting", kBoolean},    {"uselimit", kBoolean},
    {"usethread", kBoolean},      {"vflip", kBoolean},          {"actlimited", kTriState},
    {"ctrllimited", kTriState},   {"forcelimited", kTriState},  {"inertiafromgeom", kTriState},
    {"limited", kTriState}};

}  // namespace

// The reference stays valid for the rest of the program, as the schema is never rebuilt.
const MjcfSchemaElement& mjcfRootSchema() { return *schema().root; }

// Returns null when `parent` may not hold `name`; the caller decides whether that is an error. One
// step up is enough at any depth: a <body> in a <body> resolves to the same node, whose parent is
// <worldbody>, and there <geom>, <joint> and <body> itself are found. The same holds for a
// <default> in a <default>.
const MjcfSchemaElement* mjcfChildSchema(const MjcfSchemaElement& parent, const std::string& name) {
  // A recursive element holds what its parent holds.
  const MjcfSchemaElement& holder = parent.repeat == 'R' ? *parent.parent : parent;
  // Uses find and not operator[], which would need a map that can be changed and would add a null
  // child for an unknown name.
  const auto found = holder.children.find(name);
  return found == holder.children.end() ? nullptr : found->second;
}

// Runs the well-formedness check with the schema check as its visitor, so both are made in one
// call. `within` is null for a main document and the including element's schema for an included
// file. Line numbers are appended to `lines`, and those added before a violation stay there when
// the exception leaves.
void checkMjcfSchema(const std::string& text, const std::string& source, const std::string& path,
                     const MjcfSchemaElement* within, std::size_t offset, std::vector<std::size_t>& lines) {
  // Holds the state of a single text (stack, counts, last line), so each call needs a fresh one;
  // it lives just long enough for the call below.
  SchemaCheck check(text, source, path, within, lines);
  parsers::checkXmlWellFormed(text, "MJCF", path, offset, &check);
}

}  // namespace details
}  // namespace mjcf
}  // namespace velkor
