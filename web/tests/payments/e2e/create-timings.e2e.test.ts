import { describe } from "vitest";

import { createTimingTable, timingSuite } from "../../support/create-timings";
import { paymentCreate } from "../../support/payment-create";

const suite = timingSuite();

describe("a payment's create, whatever becomes of its answer", () => {
  createTimingTable(suite, paymentCreate(suite, new Date().getFullYear()));
});
