#pragma once
// The standard-output dumps of the tables the probe receives.
struct dvbpsi_pat_s;
struct dvbpsi_pmt_s;

void DumpPat(const dvbpsi_pat_s* table);
void DumpPmt(const dvbpsi_pmt_s* table);
