import { describe, expect, it } from "vitest";

import { paymentRequest, paymentValues } from "@/components/payments/payment-row-kind";
import { receiptRequest, receiptValues } from "@/components/receipts/receipt-row-kind";
import { formatCellDate } from "@/components/record-table/cells/cell-values";
import { dayOf, normaliseListedRecord, sameDay } from "@/lib/records/row";

// Every form a server may write 15 January 2024 in: the day is the one the text writes, east and
// west of UTC alike (this file runs in both zones).
const FORMS = ["2024-01-15", "2024-01-15T00:00:00", "2024-01-15T00:00:00.000Z", "2024-01-15T18:30:00.000Z", "2024-01-15T00:00:00+04:00", "2024-01-15T23:00:00-05:00"];

describe(`a stored day in ${process.env.TZ}`, () => {
  describe.each(FORMS)("written %s", (form) => {
    it("is 15/01/24 in a payment's list, its row and what an unrelated edit sends", () => {
      const listed = normaliseListedRecord({ id: 1, pvDate: form, chequeDate: form, realizedDate: null }, ["pvDate", "chequeDate", "realizedDate"]);
      expect(formatCellDate(listed.pvDate, "dd/MM/yy")).toBe("15/01/24");
      const values = paymentValues(listed);
      expect(values.pvDate).toBe("2024-01-15");
      const request = paymentRequest({ ...values, description: "Edited" }, { year: 2024 });
      expect(request.pvDate).toBe("2024-01-15T00:00:00.000Z");
      expect(request.chequeDate).toBe("2024-01-15T00:00:00.000Z");
    });

    it("is 15/01/24 in a receipt's list and row", () => {
      const listed = normaliseListedRecord({ id: 2, depDate: form, chequeDate: null, realizationDate: form }, ["chequeDate", "depDate", "realizationDate"]);
      expect(formatCellDate(listed.realizationDate, "dd/MM/yy")).toBe("15/01/24");
      const values = receiptValues(listed);
      expect(values).toMatchObject({ depDate: "2024-01-15", realizationDate: "2024-01-15", chequeDate: "" });
      expect(receiptRequest(values, { year: 2024 })).toMatchObject({ depDate: "2024-01-15T00:00:00.000Z" });
    });

    it("is the same day as the day the row sends", () => {
      expect(dayOf(form)).toBe("2024-01-15");
      expect(sameDay(form, "2024-01-15T00:00:00.000Z")).toBe(true);
      expect(sameDay(form, "2024-01-16T00:00:00.000Z")).toBe(false);
    });
  });
});
