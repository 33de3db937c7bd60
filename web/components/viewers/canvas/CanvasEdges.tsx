import { type CanvasEdge, type CanvasNode, canvasColor, routeCanvasEdge } from "@/lib/viewers";

const EDGE_COLOR = "#9b9a97";

/** The board's edges as curves with arrow heads at their targets; an edge whose node is missing is left out. */
export function CanvasEdges({ edges, nodes }: { edges: readonly CanvasEdge[]; nodes: readonly CanvasNode[] }) {
  const byId = new Map(nodes.map((n) => [n.id, n]));
  return (
    <svg className="orv-canvas__edges" width="1" height="1" aria-hidden="true">
      {edges.map((edge, i) => {
        const route = routeCanvasEdge(edge, byId);
        if (!route) return null;
        const color = canvasColor(edge.color) ?? EDGE_COLOR;
        return (
          <g key={`${edge.id}:${i}`} className="orv-cedge" data-edge-id={edge.id}>
            <path d={route.path} fill="none" stroke={color} strokeWidth={2} />
            <polygon points={route.arrow} fill={color} />
            {typeof edge.label === "string" && edge.label !== "" && (
              <text className="orv-cedge__label" x={route.mid.x} y={route.mid.y} textAnchor="middle" dominantBaseline="middle">
                {edge.label}
              </text>
            )}
          </g>
        );
      })}
    </svg>
  );
}
