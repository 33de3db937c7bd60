// For test pages and benchmarks: the workflow editor on its own, with its styles.
import "./workflows/screens.css";

export { WorkflowEditor } from "./workflows/WorkflowEditor";
