import "./focus.css";

export { focusItem } from "./FocusChip";
export { FocusLayer, FocusSchedule } from "./FocusLayer";
export { FocusToast } from "./FocusToast";
export { PlanDialog } from "./PlanDialog";
export { setFocusToastOpen } from "./toastState";
