// For test pages and benchmarks: the force-directed canvas on its own, with its styles.
import "./view/graphView.css";

export { GraphCanvas, type CanvasControls } from "./view/GraphCanvas";
