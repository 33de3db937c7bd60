// Finding the child at a position in O(log n). The editing library finds it by walking a node's
// children from the first, and resolving a position in a long note's top-level group is that
// walk: showing the note, which looks up every block's position once, costs the square of its
// block count. A fragment never changes, so the end offsets of its children, computed on the
// first lookup, serve every later one.

interface Found {
  index: number;
  offset: number;
}

interface FragmentLike {
  readonly size: number;
  readonly content: ReadonlyArray<{ readonly nodeSize: number }>;
  findIndex(pos: number): Found;
}

// Below this many children the walk is as quick as the table.
const MIN_CHILDREN = 32;
const ends = new WeakMap<object, Float64Array>();
const installed = new WeakSet<object>();

function endsOf(fragment: FragmentLike): Float64Array {
  let table = ends.get(fragment);
  if (!table) {
    const children = fragment.content;
    table = new Float64Array(children.length);
    let at = 0;
    for (let i = 0; i < children.length; i++) table[i] = at += children[i].nodeSize;
    ends.set(fragment, table);
  }
  return table;
}

/** Whether the table answers for `pos` (inside a fragment of many children); the walk does otherwise. */
function tabled(fragment: FragmentLike, pos: number): boolean {
  return fragment.content.length >= MIN_CHILDREN && pos > 0 && pos < fragment.size;
}

/** The child index and its start offset at `pos` (0 < pos < size), as the walk answers it. */
export function tableIndex(fragment: FragmentLike, pos: number): Found {
  const table = endsOf(fragment);
  let lo = 0;
  let hi = table.length - 1;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (table[mid] >= pos) hi = mid;
    else lo = mid + 1;
  }
  if (table[lo] === pos) return { index: lo + 1, offset: pos };
  return { index: lo, offset: lo === 0 ? 0 : table[lo - 1] };
}

/** Installs the table lookup on the fragment class of `fragment` (every document's). */
export function installFastFragmentIndex(fragment: object): void {
  const proto = Object.getPrototypeOf(fragment) as FragmentLike;
  if (installed.has(proto)) return;
  installed.add(proto);
  const walk = proto.findIndex;
  proto.findIndex = function (this: FragmentLike, pos: number) {
    return tabled(this, pos) ? tableIndex(this, pos) : walk.call(this, pos);
  };
}
