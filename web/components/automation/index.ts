export { SchedulerService } from "./SchedulerService";
