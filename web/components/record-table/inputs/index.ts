export { FieldMemoryInput, type FieldMemoryInputProps } from "./field-memory-input";
export { MaskedDateInput, type MaskedDateChange, type MaskedDateInputProps } from "./masked-date-input";
export { FieldErrorTooltip, type FieldErrorTooltipProps } from "./field-error-tooltip";
export { isWindowInactive, selectInputOnFocus, selectOnFocus, shouldSaveOnBlur, useFocusNavigation } from "./focus";
