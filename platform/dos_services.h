// The DOS functions programs of the era use for output, time and ending,
// over the adapter's BIOS, as DOS does them:
//   AH=02h  write the character in DL to standard output (AL = DL)
//   AH=09h  write the string at DS:DX up to '$' (AX kept, as DOSBox keeps it)
//   AH=2Ch  the time from the BIOS tick count: CH hour, CL minute,
//           DH second, DL hundredths
//   AH=4Ch  end the program with status AL
#pragma once

#include "adapter/machine.h"

namespace vga::pc {

// int 21h.  Throws NotOffered for any other function and MemoryFault for a
// string outside the memory lent to the BIOS.
void dos_service(Machine& machine, Registers& regs);

}  // namespace vga::pc
